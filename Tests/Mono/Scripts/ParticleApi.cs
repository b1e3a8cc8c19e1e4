using System;
using HalvoEngine;

// Scripts driving particle emitters, animators and renderers, lines and trails through their
// calls. Each returns what it saw as text, or the exception a call threw.
public static class ParticleApi
{
    static Vector3 V(float x, float y, float z)
    {
        Vector3 v = new Vector3();
        v.x = x; v.y = y; v.z = z;
        return v;
    }

    static Color C(float r, float g, float b, float a)
    {
        Color c = new Color();
        c.r = r; c.g = g; c.b = b; c.a = a;
        return c;
    }

    static string Thrown(Action action)
    {
        try
        {
            action();
            return "";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ": " + e.Message;
        }
    }

    // Plain settings, written and read back.
    public static string Settings(ParticleEmitter emitter)
    {
        emitter.minSize = 0.25f;
        emitter.maxSize = 0.5f;
        emitter.minEnergy = 1;
        emitter.maxEnergy = 2;
        emitter.minEmission = 3;
        emitter.maxEmission = 4;
        emitter.emitterVelocityScale = 0;
        emitter.worldVelocity = V(1, 0, 0);
        emitter.localVelocity = V(0, 2, 0);
        emitter.rndVelocity = V(0, 0, 0);
        emitter.useWorldSpace = true;
        emitter.emit = false;
        return emitter.minSize + "|" + emitter.maxSize + "|" + emitter.minEnergy + "|" + emitter.maxEnergy + "|" + emitter.minEmission +
            "|" + emitter.maxEmission + "|" + emitter.worldVelocity.x + "|" + emitter.localVelocity.y + "|" + emitter.useWorldSpace + "|" +
            emitter.emit;
    }

    public static void Emit(ParticleEmitter emitter, int count)
    {
        ParticleEmitter.INTERNAL_CALL_Emit2(emitter, count);
    }

    public static void EmitOne(ParticleEmitter emitter)
    {
        Vector3 position = V(1, 2, 3);
        Vector3 velocity = V(0, 1, 0);
        Color color = C(1, 0.5f, 0, 1);
        ParticleEmitter.INTERNAL_CALL_Emit3(emitter, ref position, ref velocity, 0.5f, 2, ref color);
    }

    // The count, then the first particle's position, velocity, size, energy and colour.
    public static string Particles(ParticleEmitter emitter)
    {
        Particle[] particles = emitter.particles;
        string text = particles.Length + "|" + emitter.particleCount;
        if (particles.Length > 0)
        {
            Particle p = particles[0];
            text += "|" + p.position.x + "," + p.position.y + "," + p.position.z + "|" + p.velocity.y + "|" + p.size + "|" + p.energy +
                "|" + p.color.r + "," + p.color.g;
        }
        return text;
    }

    // The particles read, the first moved and sized, written back.
    public static void MoveFirst(ParticleEmitter emitter)
    {
        Particle[] particles = emitter.particles;
        particles[0].position = V(7, 8, 9);
        particles[0].size = 3;
        emitter.particles = particles;
    }

    public static void RemoveAll(ParticleEmitter emitter)
    {
        emitter.particles = null;
    }

    public static void Clear(ParticleEmitter emitter)
    {
        ParticleEmitter.INTERNAL_CALL_ClearParticles(emitter);
    }

    // Colour keys of the given length (-1: null), then the keys as read.
    public static string ColorAnimation(ParticleAnimator animator, int length)
    {
        Color[] keys = length < 0 ? null : new Color[length];
        for (int i = 0; i < Math.Max(length, 0); ++i)
            keys[i] = C(i / 4.0f, 0, 1, 1);
        string outcome = Thrown(delegate { animator.colorAnimation = keys; });
        Color[] read = animator.colorAnimation;
        return outcome + "|" + read.Length + "|" + read[1].r + "," + read[4].r;
    }

    public static string Animator(ParticleAnimator animator)
    {
        animator.doesAnimateColor = false;
        animator.force = V(0, -9, 0);
        animator.rndForce = V(1, 1, 1);
        animator.worldRotationAxis = V(0, 1, 0);
        animator.localRotationAxis = V(1, 0, 0);
        animator.damping = 0.5f;
        animator.sizeGrow = 0.25f;
        animator.autodestruct = true;
        return animator.doesAnimateColor + "|" + animator.force.y + "|" + animator.rndForce.x + "|" + animator.worldRotationAxis.y + "|" +
            animator.localRotationAxis.x + "|" + animator.damping + "|" + animator.sizeGrow + "|" + animator.autodestruct;
    }

    // The width curve read and changed: the renderer's keys before and after it is set back.
    public static string WidthCurve(ParticleRenderer renderer)
    {
        AnimationCurve curve = renderer.widthCurve;
        AnimationCurve.INTERNAL_CALL_AddKey(curve, 0.5f, 9);
        string text = renderer.widthCurve.length + "|";
        renderer.widthCurve = curve;
        text += renderer.widthCurve.length + "|";
        renderer.heightCurve = null;
        return text + renderer.heightCurve.length;
    }

    public static string Renderer(ParticleRenderer renderer)
    {
        renderer.particleRenderMode = 3;
        renderer.lengthScale = 4;
        renderer.velocityScale = 0.5f;
        renderer.cameraVelocityScale = 0.25f;
        renderer.maxParticleSize = 0.75f;
        renderer.uvAnimationCycles = 2;
        int frames = renderer.uvTiles.Length;
        renderer.uvAnimationXTile = 4;
        string text = renderer.particleRenderMode + "|" + renderer.lengthScale + "|" + renderer.velocityScale + "|" + renderer.cameraVelocityScale +
            "|" + renderer.maxParticleSize + "|" + renderer.uvAnimationCycles + "|" + renderer.uvAnimationXTile + "|" + renderer.uvAnimationYTile +
            "|" + frames + "," + renderer.uvTiles.Length;
        Rect[] tiles = new Rect[3];
        renderer.uvTiles = tiles;
        text += "|" + renderer.uvTiles.Length;
        return text + "|" + Thrown(delegate { renderer.uvTiles = null; });
    }

    public static void Line(LineRenderer line)
    {
        LineRenderer.INTERNAL_CALL_SetVertexCount(line, 3);
        Vector3 p = V(1, 2, 3);
        LineRenderer.INTERNAL_CALL_SetPosition(line, 1, ref p);
        LineRenderer.INTERNAL_CALL_SetPosition(line, 3, ref p);
        LineRenderer.INTERNAL_CALL_SetWidth(line, 0.5f, 2);
        Color start = C(1, 0, 0, 1);
        Color end = C(0, 0, 1, 0.5f);
        LineRenderer.INTERNAL_CALL_SetColors(line, ref start, ref end);
        line.useWorldSpace = false;
    }

    public static string Trail(TrailRenderer trail)
    {
        trail.time = 2;
        trail.startWidth = 0.5f;
        trail.endWidth = 0.25f;
        trail.autodestruct = true;
        return trail.time + "|" + trail.startWidth + "|" + trail.endWidth + "|" + trail.autodestruct;
    }
}
