using System.Collections;
using System.Globalization;
using HalvoEngine;

// Walks its game object along x and says where it is once a second.
public class Mover : MonoBehaviour
{
    // Units a second; the scene stores its own.
    public float speed = 1f;

    void Awake()
    {
        Debug.Log("Mover: awake, speed " + Number(speed));
    }

    void Update()
    {
        Vector3 position = transform.position;
        transform.position = new Vector3(position.x + speed * Time.deltaTime, position.y, position.z);
    }

    IEnumerator Start()
    {
        while (true)
        {
            yield return new WaitForSeconds(1f);
            Debug.Log("Mover: x = " + Number(transform.position.x));
        }
    }

    void OnApplicationQuit()
    {
        Debug.Log("Mover: last x = " + Number(transform.position.x));
    }

    // The log reads the same whatever the machine's language.
    static string Number(float value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}
