#pragma once
// A particle system's frames as a fuzz target, shared by the fuzz program and the test that
// replays its kept inputs: stored settings of an ellipsoid emitter, an animator and a renderer and
// a particle array a script would write, stepped for some frames and drawn in every render mode
// (and in modes that have no drawing) for a camera on the recording backend. Nothing may crash,
// and no emitter may ever hold more than 16,250 particles.
#include "Runtime/Filters/Particles/ParticleStruct.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class EllipsoidParticleEmitter;
class ParticleAnimator;
class ParticleRenderer;
class MeshParticleEmitter;
class Mesh;
class WorldParticleCollider;
class LineRenderer;
class TrailRenderer;

namespace ParticleFuzz
{
// Byte 0: bit 0 the streams are in the other byte order, bits 1-3 the frames less one, bits 4-6
// the frame length (from a table that holds 0, very short and very long frames). Byte 1: the
// system's pose (bits 0-1: plain, turned, scaled, mirrored), bit 2 the extended input. Then the
// streams of the emitter, the animator and the renderer, each after its length in two bytes (low
// first); an extended input follows them with the streams of a mesh particle emitter, the mesh it
// emits from (not checked by its own awakening), the world particle collider of both systems, a
// line renderer and a trail renderer: both systems collide with a floor, the line runs through
// the written positions and the trail's object moves along them. The rest is particles of 48
// bytes each, written as a script writes them. Aborts when an invariant breaks.
void StepParticleInput(const uint8_t* data, size_t size);

// While one lives, the inputs stepped draw on one device, as a player's frames do, and leave it to
// the next; without, each input makes and drops a device of its own. A fresh device's vertex memory
// is fresh too, and filling it costs most of a large system's input.
class SharedFuzzDevice
{
public:
    SharedFuzzDevice();
    ~SharedFuzzDevice();
    SharedFuzzDevice(const SharedFuzzDevice&) = delete;
    SharedFuzzDevice& operator=(const SharedFuzzDevice&) = delete;

private:
    bool m_Made = false;
};

// The input that holds these components' settings and the particles.
std::vector<uint8_t> MakeParticleInput(EllipsoidParticleEmitter& emitter, ParticleAnimator& animator, ParticleRenderer& renderer,
    const std::vector<SimpleParticle>& particles, int frames, int frameLength, int pose, bool swapped);

// The components an extended input holds besides the system's.
struct ExtendedSettings
{
    MeshParticleEmitter& meshEmitter;
    Mesh& mesh;
    WorldParticleCollider& collider;
    LineRenderer& line;
    TrailRenderer& trail;
};
std::vector<uint8_t> MakeExtendedParticleInput(EllipsoidParticleEmitter& emitter, ParticleAnimator& animator, ParticleRenderer& renderer,
    const ExtendedSettings& extended, const std::vector<SimpleParticle>& particles, int frames, int frameLength, int pose, bool swapped);

// The data builder's fountain in every render mode, space and byte order, a one-shot burst that
// destroys itself, a frozen system, curves and sheets, and particles written in, and extended
// inputs with the showcase's sparks, collider, line and trail over meshes of triangles and of
// degenerate strips, to start the fuzzer from.
std::vector<std::vector<uint8_t>> ParticleStepSeeds();
}
