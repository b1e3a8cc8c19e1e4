using HalvoEngine;

// Keeps a body from flying off faster than the game can follow: a velocity above maxSpeed is
// scaled down to it, its direction kept.
public class SpeedLimit : MonoBehaviour
{
    public Rigidbody body;
    public float maxSpeed = 20.0f;

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    void Start()
    {
        body = rigidbody;
    }

    // Runs with the simulation, so that no step starts from a velocity above the limit.
    void FixedUpdate()
    {
        float speed = body.velocity.length;
        if (speed > maxSpeed)
            body.velocity = body.velocity * (maxSpeed / speed);
    }
}
