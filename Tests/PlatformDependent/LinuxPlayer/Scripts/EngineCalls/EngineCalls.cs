using System.Runtime.CompilerServices;

// The engine registers more internal calls than the interface it ships declares. A probe reaches
// one of them by declaring it under its registered name, which only a class of that full name can
// do; the probes see this one through an alias of its own, so that the shipped Object stays theirs.
namespace HalvoEngine
{
public static class Application
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void INTERNAL_CALL_Quit();
}

// An animation component's state by its name; a record the state's script handle holds.
public static class Animation
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern object INTERNAL_CALL_GetState(object animation, string name);
}

// A script's own animation event, laid out as the engine's: the engine keeps its record behind
// the handle, and the handle's finalizer lets it go.
public sealed class AnimationEvent
{
#pragma warning disable 0169
    System.IntPtr m_Ptr;
    int m_Source;
#pragma warning restore 0169

    [MethodImpl(MethodImplOptions.InternalCall)]
    extern AnimationEvent();

    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void INTERNAL_CALL_Destroy(AnimationEvent self);

    ~AnimationEvent()
    {
        INTERNAL_CALL_Destroy(this);
    }

    public static object Make()
    {
        return new AnimationEvent();
    }
}

public static class Object
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void INTERNAL_CALL_DontDestroyOnLoad(object target);
}

// A property getter of an instance, declared with the instance as its one argument.
public static class HingeJoint
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float get_velocity(object hinge);
}

public static class AudioSource
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool get_isPlaying(object source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern object get_clip(object source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float get_volume(object source);
}

public static class Camera
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void set_cullingMask(object camera, int mask);
}

public static class Time
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int get_frameCount();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float get_fixedDeltaTime();
}

// A rotation as the engine hands one over, laid out as its quaternion.
public struct Rotation
{
    public float x, y, z, w;
}

public static class Transform
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void get_localRotation(object transform, out Rotation value);

    // How far the transform is turned about its parent's z axis, in degrees, when it turns about
    // z alone. Answered here, so that a probe's own methods hold no type of this assembly, which
    // the data builder's check of the probes cannot load.
    public static double LocalTurnAboutZ(object transform)
    {
        Rotation rotation;
        get_localRotation(transform, out rotation);
        return 2.0 * System.Math.Atan2(rotation.z, rotation.w) * 180.0 / System.Math.PI;
    }
}

// A component of the game object by its class name, for classes the shipped interface has no
// managed class for.
public static class GameObject
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern object INTERNAL_CALL_GetComponentByName(object gameObject, string name);
}

public static class Renderer
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void set_sharedMaterial(object renderer, object material);
}

// Vectors, colours and particles laid out as the engine hands them over.
public struct Triple
{
    public float x, y, z;
    public Triple(float value) { x = y = z = value; }
}

public struct Quad
{
    public float r, g, b, a;
    public Quad(float value) { r = g = b = a = value; }
}

public struct Particle
{
    public Triple position, velocity;
    public float size, energy;
    public Quad color;
}

// The particle components' setters, each taking the component as its first argument; the float
// forms fill every component of a vector or colour with the one value, so that a probe's own
// methods hold no type of this assembly.
public static class ParticleEmitter
{
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_emit(object emitter, bool value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_minSize(object emitter, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_maxSize(object emitter, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_minEnergy(object emitter, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_maxEnergy(object emitter, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_minEmission(object emitter, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_maxEmission(object emitter, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_emitterVelocityScale(object emitter, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_worldVelocity(object emitter, ref Triple value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_localVelocity(object emitter, ref Triple value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_rndVelocity(object emitter, ref Triple value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_useWorldSpace(object emitter, bool value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern int get_particleCount(object emitter);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_particles(object emitter, Particle[] value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void INTERNAL_CALL_ClearParticles(object emitter);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void INTERNAL_CALL_Emit2(object emitter, int count);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void INTERNAL_CALL_Emit3(object emitter, ref Triple position, ref Triple velocity, float size, float energy, ref Quad color);

    public static void SetWorldVelocity(object emitter, float value) { Triple triple = new Triple(value); set_worldVelocity(emitter, ref triple); }
    public static void SetLocalVelocity(object emitter, float value) { Triple triple = new Triple(value); set_localVelocity(emitter, ref triple); }
    public static void SetRndVelocity(object emitter, float value) { Triple triple = new Triple(value); set_rndVelocity(emitter, ref triple); }

    // Three particles whose every field holds the value, beside one alive and well.
    public static void SetParticles(object emitter, float value)
    {
        Particle odd = new Particle();
        odd.position = odd.velocity = new Triple(value);
        odd.size = odd.energy = value;
        odd.color = new Quad(value);
        Particle sound = new Particle();
        sound.size = sound.energy = 1f;
        sound.color = new Quad(1f);
        set_particles(emitter, new Particle[] { odd, sound, odd, odd });
    }

    public static void EmitOne(object emitter, float value)
    {
        Triple position = new Triple(value), velocity = new Triple(value);
        Quad color = new Quad(value);
        INTERNAL_CALL_Emit3(emitter, ref position, ref velocity, value, value, ref color);
    }
}

public static class ParticleAnimator
{
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_doesAnimateColor(object animator, bool value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_worldRotationAxis(object animator, ref Triple value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_localRotationAxis(object animator, ref Triple value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_rndForce(object animator, ref Triple value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_force(object animator, ref Triple value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_damping(object animator, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_sizeGrow(object animator, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_autodestruct(object animator, bool value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_colorAnimation(object animator, Quad[] value);

    public static void SetWorldRotationAxis(object animator, float value) { Triple triple = new Triple(value); set_worldRotationAxis(animator, ref triple); }
    public static void SetLocalRotationAxis(object animator, float value) { Triple triple = new Triple(value); set_localRotationAxis(animator, ref triple); }
    public static void SetRndForce(object animator, float value) { Triple triple = new Triple(value); set_rndForce(animator, ref triple); }
    public static void SetForce(object animator, float value) { Triple triple = new Triple(value); set_force(animator, ref triple); }

    public static void SetColorAnimation(object animator, float value)
    {
        Quad odd = new Quad(value);
        set_colorAnimation(animator, new Quad[] { odd, new Quad(1f), odd, new Quad(0.5f), odd });
    }
}

// A key of a curve: time, value, in and out slopes.
public struct Key
{
    public float time, value, inSlope, outSlope;
    public Key(float time, float value) { this.time = time; this.value = value; inSlope = outSlope = 0f; }
}

public static class AnimationCurve
{
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Init(object curve, Key[] keys);

    // Gives the shipped interface's curve keys whose times, values and slopes hold the value
    // between sound ones, which its own keys cannot be made to hold.
    public static void SetOddKeys(object curve, float value)
    {
        Key odd = new Key(value, value);
        odd.inSlope = odd.outSlope = value;
        INTERNAL_CALL_Init(curve, new Key[] { new Key(0f, 1f), odd, new Key(0.5f, value), new Key(1f, 2f) });
    }
}

public static class ParticleRenderer
{
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_particleRenderMode(object renderer, int value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_lengthScale(object renderer, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_velocityScale(object renderer, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_cameraVelocityScale(object renderer, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_maxParticleSize(object renderer, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_uvAnimationXTile(object renderer, int value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_uvAnimationYTile(object renderer, int value);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_uvAnimationCycles(object renderer, float value);
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void set_uvTiles(object renderer, Quad[] value);
    // The curves are the shipped interface's own animation curves.
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_widthCurve(object renderer, object curve);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_heightCurve(object renderer, object curve);
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void set_rotationCurve(object renderer, object curve);

    // Rectangles of x, y, width and height, laid out as the colours' four floats.
    public static void SetUVTiles(object renderer, float value)
    {
        set_uvTiles(renderer, new Quad[] { new Quad(value), new Quad(0.5f), new Quad(value) });
    }
}
}
