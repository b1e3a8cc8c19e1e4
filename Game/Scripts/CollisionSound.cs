using HalvoEngine;

// Knocks and tocks: a hit on a tagged object plays one of that tag's clips where the bodies met,
// louder the harder the hit, and never more often than every minInterval seconds.
public class CollisionSound : MonoBehaviour
{
    public AudioClip[] firstTagClips;
    public AudioClip[] secondTagClips;
    public float minInterval = 0.25f;
    public float lastPlayTime = -10.0f;

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    void OnCollisionEnter(Collision collision)
    {
        float now = Time.time;
        if (!(now > (double)lastPlayTime + minInterval))
            return;
        ContactPoint contact = collision.contacts[0];
        // Full volume from a relative speed of 2 units a second up.
        float volume = Mathf.ClampToUnit(collision.relativeVelocity.length / 2.0f);
        string tag = collision.gameObject.tag;
        AudioClip[] clips;
        if (tag == GameTexts.FirstImpactTag)
            clips = firstTagClips;
        else if (tag == GameTexts.SecondImpactTag)
            clips = secondTagClips;
        else
            return;
        AudioClip clip = clips[Random.Range(0, clips.Length)];
        AudioSource.PlayClipAtPosition(clip, contact.point, volume);
        lastPlayTime = Time.time;
    }
}
