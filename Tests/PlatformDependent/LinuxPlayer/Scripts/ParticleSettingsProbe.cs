extern alias EngineCalls;
using System;
using System.Collections.Generic;
using HalvoEngine;
using Calls = EngineCalls::HalvoEngine;

// Builds a particle system in front of the main camera for every settable field of the emitter,
// the animator and the renderer and every value a script can set there that means nothing sound:
// not a number, either infinity, the largest floats either way, below zero, and for the counts the
// ends of the int range. The renderer's fields are set in each of its render modes. The systems
// emit, age and draw for as long as the player runs; at frame 8 the probe says how many it built
// and how many of them are still there with how many particles.
public class ParticleSettingsProbe : MonoBehaviour
{
    static readonly float[] kFloats = { float.NaN, float.PositiveInfinity, float.NegativeInfinity, float.MaxValue, -float.MaxValue, -1f };
    static readonly int[] kCounts = { int.MinValue, -1, 0, 6, 1 << 20, int.MaxValue };
    const int kRenderModes = 6;

    delegate void Setting(object component, float value);
    delegate void CountSetting(object component, int value);

    Material material;
    readonly List<GameObject> systems = new List<GameObject>();
    readonly List<object> emitters = new List<object>();
    int frame;

    void Start()
    {
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(Transform)))
        {
            if (found.name == "Fountain")
                material = ((Transform)found).gameObject.renderer.material;
        }

        Setting[] emitterSettings = {
            (c, v) => Calls.ParticleEmitter.set_minSize(c, v),
            (c, v) => Calls.ParticleEmitter.set_maxSize(c, v),
            (c, v) => Calls.ParticleEmitter.set_minEnergy(c, v),
            (c, v) => Calls.ParticleEmitter.set_maxEnergy(c, v),
            (c, v) => Calls.ParticleEmitter.set_minEmission(c, v),
            (c, v) => Calls.ParticleEmitter.set_maxEmission(c, v),
            (c, v) => Calls.ParticleEmitter.set_emitterVelocityScale(c, v),
            (c, v) => Calls.ParticleEmitter.SetWorldVelocity(c, v),
            (c, v) => Calls.ParticleEmitter.SetLocalVelocity(c, v),
            (c, v) => Calls.ParticleEmitter.SetRndVelocity(c, v),
            (c, v) => Calls.ParticleEmitter.SetParticles(c, v),
            (c, v) => Calls.ParticleEmitter.EmitOne(c, v),
        };
        Setting[] animatorSettings = {
            (c, v) => Calls.ParticleAnimator.SetWorldRotationAxis(c, v),
            (c, v) => Calls.ParticleAnimator.SetLocalRotationAxis(c, v),
            (c, v) => Calls.ParticleAnimator.SetRndForce(c, v),
            (c, v) => Calls.ParticleAnimator.SetForce(c, v),
            (c, v) => Calls.ParticleAnimator.set_damping(c, v),
            (c, v) => Calls.ParticleAnimator.set_sizeGrow(c, v),
            (c, v) => Calls.ParticleAnimator.SetColorAnimation(c, v),
        };
        Setting[] rendererSettings = {
            (c, v) => Calls.ParticleRenderer.set_lengthScale(c, v),
            (c, v) => Calls.ParticleRenderer.set_velocityScale(c, v),
            (c, v) => Calls.ParticleRenderer.set_cameraVelocityScale(c, v),
            (c, v) => Calls.ParticleRenderer.set_maxParticleSize(c, v),
            (c, v) => Calls.ParticleRenderer.set_uvAnimationCycles(c, v),
            (c, v) => Calls.ParticleRenderer.SetUVTiles(c, v),
            (c, v) => Calls.ParticleRenderer.set_widthCurve(c, OddCurve(v)),
            (c, v) => Calls.ParticleRenderer.set_heightCurve(c, OddCurve(v)),
            (c, v) => Calls.ParticleRenderer.set_rotationCurve(c, OddCurve(v)),
        };
        CountSetting[] rendererCounts = {
            (c, n) => Calls.ParticleRenderer.set_uvAnimationXTile(c, n),
            (c, n) => Calls.ParticleRenderer.set_uvAnimationYTile(c, n),
        };

        foreach (float value in kFloats)
        {
            foreach (Setting setting in emitterSettings)
                setting(NewSystem(0)[0], value);
            foreach (Setting setting in animatorSettings)
                setting(NewSystem(0)[1], value);
            for (int mode = 0; mode < kRenderModes; ++mode)
            {
                foreach (Setting setting in rendererSettings)
                    setting(NewSystem(mode)[2], value);
            }
        }
        foreach (int count in kCounts)
        {
            Calls.ParticleEmitter.INTERNAL_CALL_Emit2(NewSystem(0)[0], count);
            Calls.ParticleRenderer.set_particleRenderMode(NewSystem(0)[2], count);
            for (int mode = 0; mode < kRenderModes; ++mode)
            {
                foreach (CountSetting setting in rendererCounts)
                    setting(NewSystem(mode)[2], count);
            }
        }
    }

    // The emitter, the animator and the renderer of a new system drawing in the mode.
    object[] NewSystem(int renderMode)
    {
        GameObject system = new GameObject("Probed Particles " + systems.Count);
        system.transform.position = new Vector3(0f, 1.5f, -5f);
        object emitter = system.AddComponent("EllipsoidParticleEmitter");
        object animator = system.AddComponent("ParticleAnimator");
        object renderer = system.AddComponent("ParticleRenderer");
        Calls.Renderer.set_sharedMaterial(renderer, material);
        Calls.ParticleRenderer.set_particleRenderMode(renderer, renderMode);
        systems.Add(system);
        emitters.Add(emitter);
        return new object[] { emitter, animator, renderer };
    }

    static AnimationCurve OddCurve(float value)
    {
        AnimationCurve curve = new AnimationCurve();
        Calls.AnimationCurve.SetOddKeys(curve, value);
        return curve;
    }

    void LateUpdate()
    {
        if (++frame != 8)
            return;
        int alive = 0;
        long particles = 0;
        for (int i = 0; i < systems.Count; ++i)
        {
            if (systems[i] == null)
                continue;
            ++alive;
            particles += Calls.ParticleEmitter.get_particleCount(emitters[i]);
        }
        Debug.Log("ParticleSettingsProbe: " + alive + " of " + systems.Count + " systems" + (particles > 0 ? " with particles" : ""));
    }
}
