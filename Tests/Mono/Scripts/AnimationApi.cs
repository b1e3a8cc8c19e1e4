using System;
using System.Globalization;
using HalvoEngine;

// A behaviour class no script asset stands for.
public class UnlistedBehaviour : MonoBehaviour
{
    public float value;
}

// Scripts driving animation components, states, clips and events through their internal calls.
public static class AnimationApi
{
    static string Number(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    // What asking for a state at each index does: its name, or what it threw.
    public static string StatesAt(Animation animation, int[] indices)
    {
        string text = "";
        foreach (int index in indices)
        {
            string outcome = CallOutcome.Of(() => Trace.Add(Animation.INTERNAL_CALL_GetStateAtIndex(animation, index).name));
            text += (text.Length > 0 ? "|" : "") + (outcome.Length > 0 ? outcome : Trace.Take());
        }
        return text + "|" + Animation.INTERNAL_CALL_GetStateCount(animation);
    }

    // The component's properties written and read back, and its plays by name.
    public static string Controls(Animation animation)
    {
        animation.wrapMode = 2;
        animation.playAutomatically = false;
        animation.animatePhysics = true;
        string properties = animation.wrapMode + " " + animation.playAutomatically + " " + animation.animatePhysics + " " +
            Animation.INTERNAL_CALL_GetClipCount(animation);
        animation.animatePhysics = false;
        bool missing = Animation.INTERNAL_CALL_Play(animation, "missing", 0);
        bool walk = Animation.INTERNAL_CALL_Play(animation, "walk", 0);
        string playing = animation.isPlaying + " " + Animation.INTERNAL_CALL_IsPlaying(animation, "walk") + " " +
            Animation.INTERNAL_CALL_IsPlaying(animation, "run");
        Animation.INTERNAL_CALL_CrossFade(animation, "run", 0.5f, 0);
        Animation.INTERNAL_CALL_Blend(animation, "walk", 0.25f, 0f);
        AnimationState run = Animation.INTERNAL_CALL_GetState(animation, "run");
        AnimationState walkState = Animation.INTERNAL_CALL_GetState(animation, "walk");
        string states = run.enabled + " " + Number(run.weight) + " " + Number(walkState.weight) + " " + run.wrapMode;
        AnimationState queued = Animation.INTERNAL_CALL_PlayQueued(animation, "walk", 0, 0);
        AnimationState started = Animation.INTERNAL_CALL_CrossFadeQueued(animation, "run", 0f, 1, 4);
        string clones = queued.name + "/" + queued.enabled + " " + started.name + "/" + started.enabled;
        Animation.INTERNAL_CALL_Internal_StopByName(animation, "run - Queued Clone");
        Animation.INTERNAL_CALL_Stop(animation);
        Animation.INTERNAL_CALL_Internal_RewindByName(animation, "walk");
        Animation.INTERNAL_CALL_Rewind(animation);
        Animation.INTERNAL_CALL_Sample(animation);
        return properties + "|" + missing + " " + walk + "|" + playing + "|" + states + "|" + clones + "|" + animation.isPlaying + " " +
            (Animation.INTERNAL_CALL_GetState(animation, "nothing") == null);
    }

    public static string AddAndRemove(Animation animation, AnimationClip clip)
    {
        Animation.INTERNAL_CALL_AddClip(animation, clip, "copy", -2147483648, 2147483647, false);
        Animation.INTERNAL_CALL_AddClip(animation, clip, clip.name, -2147483648, 2147483647, false);
        string added = Animation.INTERNAL_CALL_GetClipCount(animation) + " " + (animation.clip == null);
        animation.clip = clip;
        string defaultClip = (animation.clip == clip) + " " + Animation.INTERNAL_CALL_PlayDefaultAnimation(animation, 4);
        Animation.INTERNAL_CALL_RemoveClip2(animation, "copy");
        string byName = Animation.INTERNAL_CALL_GetClipCount(animation).ToString();
        Animation.INTERNAL_CALL_RemoveClip(animation, clip);
        string nullClip = CallOutcome.Of(() => Animation.INTERNAL_CALL_RemoveClip(animation, null));
        return added + "|" + defaultClip + "|" + byName + " " + Animation.INTERNAL_CALL_GetClipCount(animation) + "|" + nullClip;
    }

    public static string SyncTwice(Animation animation)
    {
        Animation.INTERNAL_CALL_SyncLayer(animation, 3);
        Animation.INTERNAL_CALL_SyncLayer(animation, 3);
        Animation.INTERNAL_CALL_SyncLayer(animation, 1);
        return "";
    }

    // The speeds written through both properties, with the event cursor reported by the test.
    public static void SetSpeed(AnimationState state, float speed) { state.speed = speed; }
    public static void SetNormalizedSpeed(AnimationState state, float speed) { state.normalizedSpeed = speed; }

    // Every property of a state read and written.
    public static string StateProperties(AnimationState state, Transform mixed)
    {
        state.time = 0.5f;
        string times = Number(state.time) + " " + Number(state.normalizedTime) + " " + Number(state.length);
        state.normalizedTime = 0.25f;
        state.speed = 2f;
        string speeds = Number(state.time) + " " + Number(state.speed) + " " + Number(state.normalizedSpeed);
        state.layer = 2;
        state.name = "renamed";
        state.blendMode = 1;
        state.wrapMode = 8;
        state.enabled = true;
        state.weight = 0.75f;
        string rest = state.layer + " " + state.name + " " + state.blendMode + " " + state.wrapMode + " " + state.enabled + " " +
            Number(state.weight) + " " + state.clip.name;
        AnimationState.INTERNAL_CALL_AddMixingTransform(state, mixed, true);
        string noTransform = CallOutcome.Of(() => AnimationState.INTERNAL_CALL_AddMixingTransform(state, null, false));
        return times + "|" + speeds + "|" + rest + "|" + noTransform;
    }

    // A state's members with no record behind the script object.
    public static string Recordless(AnimationState state)
    {
        return CallOutcome.Of(() => Trace.Add(Number(state.weight))) + "|" + CallOutcome.Of(() => state.time = 1f) + "|" +
            CallOutcome.Of(() => AnimationState.INTERNAL_CALL_AddMixingTransform(state, null, false));
    }

    public static string Normalized(AnimationState state)
    {
        state.speed = 3f;
        state.normalizedTime = 0.5f;
        return Number(state.normalizedTime) + " " + Number(state.normalizedSpeed) + " " + Number(state.length) + " " + Number(state.time);
    }

    // An event a script makes is its own to change; it belongs to no state.
    public static string MadeEvent(AnimationClip clip)
    {
        AnimationEvent made = new AnimationEvent();
        string fresh = Number(made.time) + "/" + made.functionName + "/" + made.data + "/" + made.messageOptions + "/" +
            (made.animationState == null);
        made.time = 0.5f;
        made.functionName = "Ping";
        made.data = "payload";
        made.messageOptions = 1;
        AnimationClip.INTERNAL_CALL_AddEvent(clip, made);
        made.Destroy();
        string destroyed = CallOutcome.Of(() => Trace.Add(made.functionName));
        string addNull = CallOutcome.Of(() => AnimationClip.INTERNAL_CALL_AddEvent(clip, null));
        return fresh + "|" + destroyed + "|" + addNull;
    }

    static readonly System.Collections.Generic.List<object> s_Held = new System.Collections.Generic.List<object>();

    // Events the script makes and the animation's states, kept where no collection reaches them,
    // and as many more dropped.
    public static void HoldEventsAndStates(Animation animation)
    {
        for (int i = 0; i < 3; ++i)
        {
            s_Held.Add(new AnimationEvent());
            new AnimationEvent();
            s_Held.Add(Animation.INTERNAL_CALL_GetStateAtIndex(animation, 0));
        }
    }

    // A clip made by a script, its curves set by type and property name.
    public static string MadeClip(AnimationCurve curve)
    {
        AnimationClip clip = new AnimationClip();
        AnimationClip.INTERNAL_CALL_SetCurve(clip, "", typeof(Transform), "m_LocalPosition.x", curve);
        AnimationClip.INTERNAL_CALL_SetCurve(clip, "Child", typeof(Light), "m_Intensity", curve);
        string lengths = Number(clip.length) + " " + Number(clip.frameRate);
        AnimationClip.INTERNAL_CALL_SetCurve(clip, "Child", typeof(Light), "m_Intensity", null);
        AnimationClip.INTERNAL_CALL_EnsureQuaternionContinuity(clip);
        string noType = CallOutcome.Of(() => AnimationClip.INTERNAL_CALL_SetCurve(clip, "", null, "x", curve));
        AnimationClip.INTERNAL_CALL_SetCurve(clip, "", typeof(UnlistedBehaviour), "value", curve);
        AnimationClip.INTERNAL_CALL_ClearCurves(clip);
        AnimationClip empty = new AnimationClip();
        return lengths + "|" + Number(clip.length) + " " + Number(empty.length) + "|" + noType;
    }

    public static void Sample(GameObject target, AnimationClip clip, float time)
    {
        GameObject.INTERNAL_CALL_SampleAnimation(target, clip, time);
    }
}
