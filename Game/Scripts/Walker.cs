using System.Collections;
using System.Globalization;
using HalvoEngine;

// Walks its character controller along x until it reaches where it stops, over whatever lies in
// its way, and says where it is and whether it stands on the ground once a second.
public class Walker : MonoBehaviour
{
    // Units a second, and the x it stops at; the scene stores its own.
    public float speed = 1f;
    public float stopAt = 0f;

    CharacterController Controller()
    {
        return (CharacterController)collider;
    }

    void Update()
    {
        float x = transform.position.x;
        Controller().SimpleMove(new Vector3(x < stopAt ? speed : 0f, 0f, 0f));
    }

    IEnumerator Start()
    {
        while (true)
        {
            yield return new WaitForSeconds(1f);
            Vector3 position = transform.position;
            Debug.Log("Walker: x = " + Number(position.x) + ", y = " + Number(position.y) + ", grounded " + Controller().isGrounded);
        }
    }

    // The log reads the same whatever the machine's language.
    static string Number(float value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}
