extern alias EngineCalls;

using System.Collections.Generic;
using HalvoEngine;

// Says which clip each audio source starts playing, in which frame and at what volume, so that a
// test finds the sounds of a run in its recording: "SoundStartProbe: frame N volume V CLIP".
public class SoundStartProbe : MonoBehaviour
{
    Dictionary<int, bool> playing = new Dictionary<int, bool>();

    // After the frame's physics and scripts, which start the sounds.
    void LateUpdate()
    {
        Dictionary<int, bool> now = new Dictionary<int, bool>();
        foreach (Object found in FindObjectsOfType(typeof(AudioSource)))
        {
            AudioSource source = (AudioSource)found;
            if (!EngineCalls::HalvoEngine.AudioSource.get_isPlaying(source))
                continue;
            int id = source.GetInstanceID();
            now[id] = true;
            if (playing.ContainsKey(id))
                continue;
            AudioClip clip = (AudioClip)EngineCalls::HalvoEngine.AudioSource.get_clip(source);
            Debug.Log("SoundStartProbe: frame " + EngineCalls::HalvoEngine.Time.get_frameCount() + " volume "
                + EngineCalls::HalvoEngine.AudioSource.get_volume(source).ToString("R", System.Globalization.CultureInfo.InvariantCulture) + " " + (clip != null ? clip.name : "no clip"));
        }
        playing = now;
    }
}
