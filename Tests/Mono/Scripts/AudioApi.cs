using System;
using HalvoEngine;

// Scripts driving audio sources, clips and the listener through their internal calls.
public static class AudioApi
{
    public static string Outcome(Action call)
    {
        try
        {
            call();
            return "";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ": " + e.Message;
        }
    }

    public static void SetSource(AudioSource source)
    {
        source.volume = 0.5f;
        source.pitch = 1.5f;
        source.loop = true;
        source.ignoreListenerVolume = true;
        source.playOnAwake = false;
        source.minVolume = 0.125f;
        source.maxVolume = 0.75f;
        source.rolloffFactor = 2;
        source.velocityUpdateMode = 2;
    }

    public static string ReadSource(AudioSource source)
    {
        return source.volume + "|" + source.pitch + "|" + source.loop + "|" + source.ignoreListenerVolume + "|" +
            source.playOnAwake + "|" + source.minVolume + "|" + source.maxVolume + "|" + source.rolloffFactor + "|" +
            source.velocityUpdateMode;
    }

    public static string ClipFacts(AudioClip clip) { return clip.length + "|" + clip.isReadyToPlay; }

    public static void SetClip(AudioSource source, AudioClip clip) { source.clip = clip; }
    public static AudioClip GetClip(AudioSource source) { return source.clip; }

    // 0 play, 1 pause, 2 stop, 3 a second into the clip.
    public static string Control(AudioSource source, int what)
    {
        return Outcome(() =>
        {
            switch (what)
            {
            case 0: source.Play(); break;
            case 1: AudioSource.INTERNAL_CALL_Pause(source); break;
            case 2: AudioSource.INTERNAL_CALL_Stop(source); break;
            case 3: source.time = 1; break;
            }
        });
    }

    public static bool IsPlaying(AudioSource source) { return source.isPlaying; }
    public static float Time(AudioSource source) { return source.time; }

    public static string PlayOneShotOutcome(AudioSource source, AudioClip clip)
    {
        return Outcome(() => AudioSource.INTERNAL_CALL_PlayOneShot(source, clip, 0.5f));
    }

    public static string PlayClipAtOutcome(AudioClip clip, float x, float y, float z, float volume)
    {
        Vector3 position = new Vector3(); position.x = x; position.y = y; position.z = z;
        return Outcome(() => AudioSource.PlayClipAtPosition(clip, position, volume));
    }

    public static string Listener(float volume, bool pause)
    {
        AudioListener.volume = volume;
        AudioListener.pause = pause;
        return AudioListener.volume + "|" + AudioListener.pause;
    }

    public static int ListenerMode(AudioListener listener, int mode)
    {
        listener.velocityUpdateMode = mode;
        return listener.velocityUpdateMode;
    }

    public static string SourceOutcome(AudioSource source) { return Outcome(() => AudioSource.INTERNAL_CALL_Play(source)); }
    public static string ClipOutcome(AudioClip clip) { return Outcome(() => { float unused = clip.length; }); }
    public static string ListenerOutcome(AudioListener listener) { return Outcome(() => listener.velocityUpdateMode = 1); }
}
