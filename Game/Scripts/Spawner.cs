using System.Collections;
using HalvoEngine;

// Copies its marker once a second and lets each copy live 2.5 s, reporting how many markers live
// right after each copy: the count stays bounded only if the destroyed copies really go.
public class Spawner : MonoBehaviour
{
    // The scene stores the marker to copy.
    public Marker marker;

    IEnumerator Start()
    {
        while (true)
        {
            yield return new WaitForSeconds(1f);
            Marker copy = (Marker)Instantiate(marker, marker.transform.position, Quaternion.identity);
            Destroy(copy.gameObject, 2.5f);
            Debug.Log("Spawner: " + copy.name + ", " + FindObjectsOfType(typeof(Marker)).Length + " markers");
        }
    }
}
