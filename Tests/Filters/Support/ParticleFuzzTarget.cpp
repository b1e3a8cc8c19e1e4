/*
 * Decodes a byte string into a small particle scene, runs it for one to eight frames and checks
 * limits along the way; the same code builds such strings from live components. StepParticleInput
 * makes a FuzzWorld, which swaps in its own managers, clock, camera and recording device, then
 * reads the component streams, steps and draws the system, and takes everything down again. The
 * extra objects of an extended input live in ExtendedParts. The two Make functions write exactly
 * the section order that StepParticleInput reads, so a change to one side has to be made on the
 * other. World, device and clock share file-level state, so inputs are stepped one after another.
 */
#include "Tests/Filters/Support/ParticleFuzzTarget.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"
#include "Tools/DataBuilder/ShowcaseEffects.h"
#include "Tools/DataBuilder/ShowcaseFountain.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace
{
// Seconds a frame, picked by three bits of byte 0, so the table needs all eight entries; index 7
// repeats index 0.
const float kFrameLengths[8] = {1.0f / 60.0f, 1.0f / 30.0f, 0.1f, 0.0f, 0.00001f, 0.25f, 1.0f, 1.0f / 60.0f};
// Every mode with a drawing, and two without.
const int kDrawnModes[] = {0, 1, 2, 3, 4, 5, 6, -7};
// The sorted mode sorts by swapping neighbours: fast on the nearly sorted order of a running
// system, slow on the random order of a fresh one. The fuzzer draws it for smaller systems only.
const int kMaxSortedParticles = 2000;

// The time in seconds that the time manager reads instead of the real clock. It is a global
// because the clock hook is a plain function without an argument. Each FuzzWorld sets it back to
// 0, which makes a replayed input see the same times.
double gFuzzClock = 0.0;
double ReadFuzzClock()
{
    return gFuzzClock;
}

GfxDevice* MakeFuzzDevice()
{
    return new GfxDevice();
}
// Stands in while a FuzzDevice goes away, so that initializing again replaces its device with
// none.
GfxDevice* MakeNoFuzzDevice()
{
    return nullptr;
}

// Hands the condition's own text on beside its value, so a report can name the expression that
// failed.
#define Check(condition) FuzzCheckAt(condition, "particle step", #condition)

// A device on the recording backend, in place of any other while it lives.
class FuzzDevice
{
public:
    // The factory has to be set before InitializeGfxDevice, which is what puts the new device in
    // place. Counting only keeps the recorder from storing the calls' arguments.
    FuzzDevice()
    {
        m_Recorder.SetCountOnly(true);
        gGraphicsCaps.InitGLES();
        TestSeams::SetGfxDeviceFactory(&MakeFuzzDevice);
        InitializeGfxDevice();
    }

    // Undoes the constructor in two steps: the null factory takes the device out, and only then is
    // the factory hook itself cleared. The capabilities are filled in again because drawing on the
    // device may have relied on changed ones.
    ~FuzzDevice()
    {
        TestSeams::SetGfxDeviceFactory(&MakeNoFuzzDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        gGraphicsCaps.InitGLES();
    }

    // Only the calls' names are kept, but a device shared by many inputs would gather them all.
    void ForgetCalls() { m_Recorder.Clear(); }

private:
    // As a member it is built before the constructor's body and destroyed after the destructor's
    // body, so it is there for the whole life of the device.
    GLESRecorder m_Recorder;
};

// Null unless a SharedFuzzDevice lives. FuzzWorld looks at it once, in its constructor, to decide
// whether to make a device of its own.
FuzzDevice* gSharedDevice = nullptr;

// The frame's managers, a device (the shared one, or one of its own) and a camera that draws, for
// one input.
class FuzzWorld
{
public:
    // The order matters: classes are registered before anything is produced, the device exists
    // before the managers, and the managers stand in the context before the camera's object is
    // created.
    FuzzWorld()
    {
        EnsureEngineClassesRegistered();
        EnsureMessageHandlersBuilt();
        if (gSharedDevice != nullptr)
            gSharedDevice->ForgetCalls();
        else
            m_OwnDevice.reset(new FuzzDevice());

        ManagerContext& context = GetManagerContext();
        // The managers that were there before are kept, not destroyed, and the destructor puts
        // them back. A test with managers of its own can therefore step inputs in between.
        m_Previous[0] = context.m_Managers[ManagerContext::kTimeManager];
        m_Previous[1] = context.m_Managers[ManagerContext::kRenderManager];
        m_Previous[2] = context.m_Managers[ManagerContext::kDelayedCallManager];
        m_Previous[3] = context.m_Managers[ManagerContext::kPhysicsManager];
        // Zeroed before ResetTime, with the hook set in between, so the manager starts from 0 on
        // this clock and not from the last input's end.
        gFuzzClock = 0.0;
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        TestSeams::SetRealtimeClock(*m_Time, &ReadFuzzClock);
        m_Time->ResetTime();
        context.m_Managers[ManagerContext::kTimeManager] = m_Time;
        m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f), nullptr);
        context.m_Managers[ManagerContext::kRenderManager] = m_Render;
        m_Calls = static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager)));
        context.m_Managers[ManagerContext::kDelayedCallManager] = m_Calls;

        Halvo::GameObject& eye = CreateGameObject("Fuzz Eye", "Transform", "Camera", nullptr);
        eye.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 1.0f, -10.0f));
        // Kept as an identifier, like the other objects here, and looked up again when it is
        // destroyed.
        m_Eye = eye.GetInstanceID();
        m_Render->SetCurrentCamera(eye.QueryComponent<Camera>());
    }

    // A physics world with a floor whose top is the plane y = 0, for the colliders of the
    // extended inputs.
    void AddFloor()
    {
        // The manager is put in the context and awakened before the floor is made, because the box
        // collider needs a physics world to join.
        m_Physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = m_Physics;
        m_Physics->AwakeFromLoad(kDefaultAwakeFromLoad);
        Halvo::GameObject& floor = CreateGameObject("Fuzz Floor", "Transform", "BoxCollider", nullptr);
        // A box 1 high centred at y = -0.5 spans -1 to 0, which puts its top at 0. In x and z it
        // reaches from -20 to 20.
        floor.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        floor.QueryComponent<BoxCollider>()->SetSize(Vector3f(40.0f, 1.0f, 40.0f));
        m_Floor = floor.GetInstanceID();
    }

    // Takes things down in the reverse order of need: the camera is let go before its object dies,
    // and objects go before the managers they may report to. The slots are restored last. A device
    // of the world's own is a member, so it outlives this whole body.
    ~FuzzWorld()
    {
        m_Render->SetCurrentCamera(nullptr);
        DestroyObject(Object::IDToPointer(m_Eye));
        ManagerContext& context = GetManagerContext();
        // Null when AddFloor never ran; the physics slot was then never replaced and must be left
        // alone.
        if (m_Physics != nullptr)
        {
            DestroyObject(Object::IDToPointer(m_Floor));
            DestroyObject(m_Physics);
            context.m_Managers[ManagerContext::kPhysicsManager] = m_Previous[3];
        }
        DestroyObject(m_Calls);
        DestroyObject(m_Render);
        DestroyObject(m_Time);
        context.m_Managers[ManagerContext::kTimeManager] = m_Previous[0];
        context.m_Managers[ManagerContext::kRenderManager] = m_Previous[1];
        context.m_Managers[ManagerContext::kDelayedCallManager] = m_Previous[2];
    }

    // The sum is kept in double so that very short frames still add up. A frame length of 0 leaves
    // the time where it was, which is a case the inputs want to reach.
    void Advance(float deltaTime)
    {
        gFuzzClock += double(deltaTime);
        m_Time->SetTime(gFuzzClock);
    }

    DelayedCallManager& Calls() { return *m_Calls; }

private:
    // Empty when the shared device is in use.
    std::unique_ptr<FuzzDevice> m_OwnDevice;
    TimeManager* m_Time;
    RenderManager* m_Render;
    DelayedCallManager* m_Calls;
    PhysicsManager* m_Physics = nullptr;
    // In the order time, render, delayed calls, physics; constructor and destructor use the same
    // indices.
    Object* m_Previous[4];
    int m_Eye;
    int m_Floor = 0;
};

// The next section of the input: its length in two bytes, then that many bytes (fewer at the end).
std::vector<UInt8> TakeSection(const uint8_t*& data, const uint8_t* end)
{
    // Without room for a length the cursor jumps to the end, dropping a lone last byte. Every
    // later section then comes out empty too, and no particles are left.
    if (end - data < 2)
    {
        data = end;
        return std::vector<UInt8>();
    }
    // Low byte first: 0x2C, 0x01 gives 44 + 256 = 300.
    size_t length = size_t(data[0]) | (size_t(data[1]) << 8);
    data += 2;
    // A length beyond the input is cut to what is left, so cursor and copy never pass the end.
    length = std::min(length, size_t(end - data));
    std::vector<UInt8> section(data, data + length);
    data += length;
    return section;
}

// The byte order is a template argument of the reader, hence the two instances that callers choose
// between.
template <bool kSwap>
void ReadStream(Object& object, const std::vector<UInt8>& bytes)
{
    // An empty section leaves the object with the settings it already has, so short inputs still
    // step a system.
    if (bytes.empty())
        return;
    MemoryCacherRead cacher(bytes.data(), int(bytes.size()));
    StreamedBinaryRead<kSwap> read;
    read.Init(0).InitRead(cacher, 0, int(bytes.size()));
    object.VirtualRedirectTransfer(read);
    read.GetCache().End();
}

// Reads the component's stream as stored data is read; the links to its game object and its
// materials are the harness's, not the input's.
void ReadComponent(Halvo::Component& component, const std::vector<UInt8>& bytes, bool swapped)
{
    // Remembered before the read, since the stream carries a link of its own that would replace
    // it, and set again afterwards. The component would otherwise lose its place in the scene made
    // for it.
    Halvo::GameObject* gameObject = component.GetGameObjectPtr();
    if (swapped)
        ReadStream<true>(component, bytes);
    else
        ReadStream<false>(component, bytes);
    component.SetGameObject(gameObject);
}

// The counterpart of TakeSection. The length has 16 bits, so a stream must be shorter than 65,536
// bytes for its section to read back whole.
void AppendSection(std::vector<uint8_t>& input, const std::vector<UInt8>& bytes)
{
    input.push_back(uint8_t(bytes.size() & 0xFF));
    input.push_back(uint8_t(bytes.size() >> 8));
    input.insert(input.end(), bytes.begin(), bytes.end());
}

// Writes the object in the machine's order first and then turns the bytes around in place. The
// type tree supplies the field layout, as a swap has to know where each value starts and how wide
// it is.
std::vector<UInt8> StoredBytes(Object& object, bool swapped)
{
    std::vector<UInt8> bytes = WriteObjectToBytes(object);
    if (swapped)
    {
        TypeTree tree;
        GenerateTypeTree(object, tree);
        SwapStreamToBigEndian(tree, bytes, 0, &object);
    }
    return bytes;
}
}

namespace
{
// What the extended inputs add: a mesh emitter on a mesh read from the input, the system's
// collider over a floor, and a line and a trail through the written particles' positions.
struct ExtendedParts
{
    // Needs the main system to exist already with its collider component. The floor comes first so
    // that both colliders have something to hit from the first frame on.
    void Build(FuzzWorld& world, bool swapped, const std::vector<UInt8>& meshEmitterBytes, const std::vector<UInt8>& meshBytes,
        const std::vector<UInt8>& colliderBytes, const std::vector<UInt8>& lineBytes, const std::vector<UInt8>& trailBytes,
        Halvo::GameObject& system, const std::vector<SimpleParticle>& particles)
    {
        world.AddFloor();
        WorldParticleCollider& collider = *system.QueryComponent<WorldParticleCollider>();
        ReadComponent(collider, colliderBytes, swapped);
        collider.AwakeFromLoad(kDidLoadFromDisk);

        // Read as stored and not checked by its own awakening: the emitter meets what a damaged
        // file can hold.
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        // Gives the mesh its default state, which is what remains when the section is empty.
        mesh->Reset();
        if (swapped)
            ReadStream<true>(*mesh, meshBytes);
        else
            ReadStream<false>(*mesh, meshBytes);
        m_Mesh = mesh->GetInstanceID();
        Halvo::GameObject& meshSystem =
            CreateGameObject("Fuzzed Mesh Particles", "Transform", "MeshParticleEmitter", "ParticleAnimator", "WorldParticleCollider", nullptr);
        m_MeshSystem = meshSystem.GetInstanceID();
        meshSystem.QueryComponent<Transform>()->SetPosition(Vector3f(-0.5f, 1.0f, 0.0f));
        m_MeshEmitter = meshSystem.QueryComponent<MeshParticleEmitter>();
        ReadComponent(*m_MeshEmitter, meshEmitterBytes, swapped);
        // Set after the read because the stream holds a mesh link too, and before awakening so
        // that the emitter wakes with this mesh.
        m_MeshEmitter->SetMesh(PPtr<Mesh>(mesh));
        m_MeshEmitter->AwakeFromLoad(kDidLoadFromDisk);
        ReadComponent(*meshSystem.QueryComponent<WorldParticleCollider>(), colliderBytes, swapped);
        // The count follows the written particles up to 64: six written ones ask for 6, a thousand
        // ask for 64. With none written this asks for 0.
        m_MeshEmitter->Emit(unsigned(std::min<size_t>(particles.size(), 64)));
        Check(m_MeshEmitter->GetParticleCount() <= kMaxParticleCount);

        Halvo::GameObject& lineObject = CreateGameObject("Fuzzed Line", "Transform", "LineRenderer", nullptr);
        m_Line = lineObject.GetInstanceID();
        m_LineRenderer = lineObject.QueryComponent<LineRenderer>();
        ReadComponent(*m_LineRenderer, lineBytes, swapped);
        m_LineRenderer->AwakeFromLoad(kDidLoadFromDisk);
        Halvo::GameObject& trailObject = CreateGameObject("Fuzzed Trail", "Transform", "TrailRenderer", nullptr);
        m_Trail = trailObject.GetInstanceID();
        m_TrailRenderer = trailObject.QueryComponent<TrailRenderer>();
        ReadComponent(*m_TrailRenderer, trailBytes, swapped);
        m_TrailRenderer->AwakeFromLoad(kDidLoadFromDisk);
        DrawStrips();
        // The written positions as the line's points, the stored ones drawn first.
        m_LineRenderer->SetVertexCount(int(std::min<size_t>(particles.size(), 4096)));
        // Stops at the same 4096 as the vertex count just set, so every index lies inside the
        // line.
        for (size_t i = 0; i < particles.size() && i < 4096; ++i)
            m_LineRenderer->SetPosition(int(i), particles[i].position);
    }

    // The trail's object moves to the next written position; both strips are drawn.
    void Frame(int frame, const std::vector<SimpleParticle>& particles)
    {
        Check(m_MeshEmitter->GetParticleCount() <= kMaxParticleCount);
        // Particles and their positions are kept in two arrays that belong together by index, so
        // their sizes must agree after every update.
        Check(m_MeshEmitter->GetParticles().size() == m_MeshEmitter->GetParticlePositions().size());
        // The lookup comes first because the stored pointer says nothing about whether the object
        // still lives. Positions repeat when the frames outnumber them: with six particles, frame
        // 6 is back at the first.
        if (Object::IDToPointer(m_Trail) != nullptr && !particles.empty())
            m_TrailRenderer->QueryComponent<Transform>()->SetPosition(particles[size_t(frame) % particles.size()].position);
        DrawStrips();
    }

    // The bounds are asked for but not compared with anything; the point is to run that code on
    // whatever the streams left behind. The trail is drawn after the line so that an early return
    // skips only the trail.
    void DrawStrips()
    {
        AABB bounds;
        m_LineRenderer->Render(0);
        m_LineRenderer->GetWorldAABB(bounds);
        m_LineRenderer->GetLocalAABB(bounds);
        // A trail may have destroyed its object.
        if (Object::IDToPointer(m_Trail) == nullptr)
            return;
        m_TrailRenderer->Render(0);
        m_TrailRenderer->GetWorldAABB(bounds);
        m_TrailRenderer->GetLocalAABB(bounds);
    }

    // Does nothing when Build never ran, as the identifiers are then still 0. The mesh goes last,
    // after the emitter that refers to it.
    void Destroy()
    {
        for (int id : {m_MeshSystem, m_Line, m_Trail, m_Mesh})
            if (id != 0)
                DestroyObject(Object::IDToPointer(id));
    }

    int m_Mesh = 0;
    int m_MeshSystem = 0;
    int m_Line = 0;
    int m_Trail = 0;
    // These pointers are borrowed from the objects named by the identifiers above. The trail's may
    // go stale during a frame, so m_Trail has to be looked up before it is used.
    MeshParticleEmitter* m_MeshEmitter = nullptr;
    LineRenderer* m_LineRenderer = nullptr;
    TrailRenderer* m_TrailRenderer = nullptr;
};
}

namespace ParticleFuzz
{
// Only the first one alive makes the device. One nested inside it finds the pointer set, leaves
// m_Made false and merely shares.
SharedFuzzDevice::SharedFuzzDevice()
{
    if (gSharedDevice == nullptr)
    {
        gSharedDevice = new FuzzDevice();
        m_Made = true;
    }
}

SharedFuzzDevice::~SharedFuzzDevice()
{
    // The maker alone deletes, so it must outlive any nested ones and any world still drawing on
    // the device.
    if (m_Made)
    {
        delete gSharedDevice;
        gSharedDevice = nullptr;
    }
}

// Owns every object it makes and leaves none behind. The steps run in the order decode, build,
// read streams, awake, write particles, step and draw, destroy.
void StepParticleInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    FuzzWorld world;
    // For example, byte 0 = 0x53 means swapped streams (bit 0), 1 + 1 = 2 frames, and index 5, so
    // frames of 0.25 seconds.
    const bool swapped = (data[0] & 1) != 0;
    const int frames = 1 + ((data[0] >> 1) & 7);
    const float frameLength = kFrameLengths[(data[0] >> 4) & 7];
    const int pose = data[1] & 3;
    const bool extended = (data[1] & 4) != 0;
    const uint8_t* cursor = data + 2;
    const uint8_t* end = data + size;
    const std::vector<UInt8> emitterBytes = TakeSection(cursor, end);
    const std::vector<UInt8> animatorBytes = TakeSection(cursor, end);
    const std::vector<UInt8> rendererBytes = TakeSection(cursor, end);
    std::vector<UInt8> meshEmitterBytes, meshBytes, colliderBytes, lineBytes, trailBytes;
    if (extended)
    {
        meshEmitterBytes = TakeSection(cursor, end);
        meshBytes = TakeSection(cursor, end);
        colliderBytes = TakeSection(cursor, end);
        lineBytes = TakeSection(cursor, end);
        trailBytes = TakeSection(cursor, end);
    }
    // Only whole particles count: at 48 bytes each, 100 bytes left give two, and the last 4 bytes
    // are dropped.
    std::vector<SimpleParticle> particles(size_t(end - cursor) / sizeof(SimpleParticle));
    // Copied rather than cast in place, because the cursor can stand at any address. The fields
    // take any bit pattern, including infinities and values that are not numbers.
    if (!particles.empty())
        std::memcpy(static_cast<void*>(particles.data()), cursor, particles.size() * sizeof(SimpleParticle));

    Halvo::GameObject& system = CreateGameObject("Fuzzed Particles", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
        "ParticleRenderer", "WorldParticleCollider", nullptr);
    // The system can be gone by the end of the run, so the final destroy goes through this and not
    // through the reference.
    const int systemID = system.GetInstanceID();
    Transform& transform = *system.QueryComponent<Transform>();
    transform.SetPosition(Vector3f(0.5f, 0.0f, 2.0f));
    // The turning axis has unit length (0.36 + 0.64 = 1). Pose 2 scales each axis differently and
    // pose 3 mirrors x; pose 0 falls through and keeps the plain transform.
    if (pose == 1)
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.6f, 0.8f), 1.0f));
    else if (pose == 2)
        transform.SetLocalScale(Vector3f(2.0f, 0.5f, 3.0f));
    else if (pose == 3)
        transform.SetLocalScale(Vector3f(-1.0f, 1.0f, 1.0f));
    EllipsoidParticleEmitter& emitter = *system.QueryComponent<EllipsoidParticleEmitter>();
    ParticleAnimator& animator = *system.QueryComponent<ParticleAnimator>();
    ParticleRenderer& renderer = *system.QueryComponent<ParticleRenderer>();
    // Taken before the renderer's stream is read and put back after it, so the stream cannot
    // choose the materials.
    const Renderer::MaterialArray materials = renderer.GetMaterialArray();
    // All three streams are read before any component awakes, so none wakes beside a neighbour
    // that still has its defaults.
    ReadComponent(emitter, emitterBytes, swapped);
    ReadComponent(animator, animatorBytes, swapped);
    ReadComponent(renderer, rendererBytes, swapped);
    renderer.SetMaterialArray(materials);
    emitter.AwakeFromLoad(kDidLoadFromDisk);
    animator.AwakeFromLoad(kDidLoadFromDisk);
    renderer.AwakeFromLoad(kDidLoadFromDisk);
    // Comes after awakening so the particles enter a system that is already set up. The input may
    // hold more than the limit, which the check after it covers.
    emitter.WriteParticles(particles.data(), int(particles.size()));
    Check(emitter.GetParticleCount() <= kMaxParticleCount);

    ExtendedParts parts;
    if (extended)
        parts.Build(world, swapped, meshEmitterBytes, meshBytes, colliderBytes, lineBytes, trailBytes, system, particles);

    // Each frame's drawing changes the mode, and this value is set again afterwards so that the
    // next update runs with the stored one.
    const int storedMode = renderer.GetRenderMode();
    for (int frame = 0; frame < frames; ++frame)
    {
        // Time moves before the updates, which take their step from it.
        world.Advance(frameLength);
        ParticleEmitter::UpdateAllParticleSystems();
        Renderer::UpdateAllRenderers();
        Check(emitter.GetParticleCount() <= kMaxParticleCount);
        Check(emitter.GetParticles().size() == emitter.GetParticlePositions().size());
        // The animator has spent this frame's ticks: nothing dead is left.
        if (!animator.GetStopSimulation())
        {
            // Skipped for a stopped animator, which takes no energy away: a particle written with
            // energy 0 may then stay.
            for (const Particle& particle : emitter.GetParticles())
                Check(particle.energy > 0);
        }
        for (int mode : kDrawnModes)
        {
            // From 2,001 particles on, the sorted mode is left out for this frame; the other modes
            // still draw.
            if (mode == ParticleRenderer::kSortedBillboard && emitter.GetParticleCount() > kMaxSortedParticles)
                continue;
            renderer.SetRenderMode(mode);
            renderer.Render(0);
            AABB bounds;
            renderer.GetWorldAABB(bounds);
            renderer.GetLocalAABB(bounds);
        }
        renderer.SetRenderMode(storedMode);
        if (extended)
            parts.Frame(frame, particles);
        // As the player ends a frame: the device may hand this frame's vertex memory out again.
        GetGfxDevice().PresentFrame();
    }
    // Sized to the present count, so the read fills it exactly.
    std::vector<SimpleParticle> read(size_t(emitter.GetParticleCount()));
    emitter.ReadParticles(read.data(), 0, int(read.size()));
    // One more particle by hand, also into a system that may be full, where the count must still
    // keep to the limit.
    emitter.Emit(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, ColorRGBA32());
    Check(emitter.GetParticleCount() <= kMaxParticleCount);

    // A spent system may have asked to be destroyed.
    world.Calls().Update(kRunDynamicFrameRate);
    // The delayed calls have run just before, after the last use of the emitter, animator and
    // renderer references. The parts follow while the world's managers still stand.
    DestroyObject(Object::IDToPointer(systemID));
    parts.Destroy();
}

// The inverse of the decoding in StepParticleInput. Frames run from 1 to 8 and wrap beyond that: 9
// is stored as 0 and read back as 1.
std::vector<uint8_t> MakeParticleInput(EllipsoidParticleEmitter& emitter, ParticleAnimator& animator, ParticleRenderer& renderer,
    const std::vector<SimpleParticle>& particles, int frames, int frameLength, int pose, bool swapped)
{
    std::vector<uint8_t> input;
    // Eight frames of length index 5, not swapped, give 14 + 80 = 94.
    input.push_back(uint8_t((swapped ? 1 : 0) | (((frames - 1) & 7) << 1) | ((frameLength & 7) << 4)));
    input.push_back(uint8_t(pose & 3));
    AppendSection(input, StoredBytes(emitter, swapped));
    AppendSection(input, StoredBytes(animator, swapped));
    AppendSection(input, StoredBytes(renderer, swapped));
    // The particles go in as they lie in memory, and the swapped flag touches only the streams,
    // just as the reader copies them unswapped.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(particles.data());
    input.insert(input.end(), bytes, bytes + particles.size() * sizeof(SimpleParticle));
    return input;
}

std::vector<uint8_t> MakeExtendedParticleInput(EllipsoidParticleEmitter& emitter, ParticleAnimator& animator, ParticleRenderer& renderer,
    const ExtendedSettings& extended, const std::vector<SimpleParticle>& particles, int frames, int frameLength, int pose, bool swapped)
{
    std::vector<uint8_t> input;
    input.push_back(uint8_t((swapped ? 1 : 0) | (((frames - 1) & 7) << 1) | ((frameLength & 7) << 4)));
    // Bit 2 tells the reader to take five more sections before the particles; without it they
    // would be read as particle data.
    input.push_back(uint8_t((pose & 3) | 4));
    AppendSection(input, StoredBytes(emitter, swapped));
    AppendSection(input, StoredBytes(animator, swapped));
    AppendSection(input, StoredBytes(renderer, swapped));
    // The order of these five is fixed by the reader: mesh emitter, mesh, collider, line, trail.
    AppendSection(input, StoredBytes(extended.meshEmitter, swapped));
    AppendSection(input, StoredBytes(extended.mesh, swapped));
    AppendSection(input, StoredBytes(extended.collider, swapped));
    AppendSection(input, StoredBytes(extended.line, swapped));
    AppendSection(input, StoredBytes(extended.trail, swapped));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(particles.data());
    input.insert(input.end(), bytes, bytes + particles.size() * sizeof(SimpleParticle));
    return input;
}

// One set of components is changed step by step and stored after each change. Every seed thus also
// holds whatever earlier steps left set, and moving a block changes the seeds after it.
std::vector<std::vector<uint8_t>> ParticleStepSeeds()
{
    EnsureEngineClassesRegistered();
    EnsureMessageHandlersBuilt();
    std::vector<std::vector<uint8_t>> seeds;
    // Detached components: their settings are all an input holds of them.
    EllipsoidParticleEmitter* emitter = static_cast<EllipsoidParticleEmitter*>(Object::Produce(ClassID(EllipsoidParticleEmitter)));
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(Object::Produce(ClassID(ParticleAnimator)));
    ParticleRenderer* renderer = static_cast<ParticleRenderer*>(Object::Produce(ClassID(ParticleRenderer)));
    emitter->Reset();
    animator->Reset();
    renderer->Reset();
    SetUpFountain(*emitter, *animator, *renderer);

    const std::vector<SimpleParticle> none;
    std::vector<SimpleParticle> written;
    // Six particles that differ in each respect. Those at 0 and 2 have no energy; number 4 sits at
    // (1.2, 1, 1) with size 0.5 and energy 0.8.
    for (int i = 0; i < 6; ++i)
    {
        SimpleParticle particle;
        particle.position = Vector3f(float(i) * 0.3f, float(i % 3), 1.0f);
        particle.velocity = Vector3f(0.5f, float(i) - 2.0f, 0.0f);
        particle.size = 0.1f + 0.1f * float(i);
        particle.energy = i == 2 ? 0.0f : 0.2f * float(i);
        particle.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        written.push_back(particle);
    }

    // The fountain as the showcase stores it, then in every mode.
    seeds.push_back(MakeParticleInput(*emitter, *animator, *renderer, none, 8, 0, 0, false));
    seeds.push_back(MakeParticleInput(*emitter, *animator, *renderer, none, 8, 1, 1, true));
    // The mode also picks the rest: mode 3 uses frames of length 0 on the mirrored pose, mode 4
    // swapped streams on the plain one.
    for (int mode = 1; mode <= 5; ++mode)
    {
        renderer->SetRenderMode(mode);
        seeds.push_back(MakeParticleInput(*emitter, *animator, *renderer, written, 4, mode % 8, mode & 3, mode % 2 == 0));
    }
    renderer->SetRenderMode(ParticleRenderer::kBillboard);

    // Local space on a turned, scaled or mirrored system.
    emitter->SetUseWorldSpace(false);
    emitter->SetTangentVelocity(Vector3f(1.0f, 2.0f, 0.5f));
    animator->SetLocalRotationAxis(Vector3f(0.0f, 3.0f, 0.0f));
    for (int pose = 1; pose <= 3; ++pose)
        seeds.push_back(MakeParticleInput(*emitter, *animator, *renderer, written, 3, 0, pose, false));
    // Back to world space for the seeds that follow; the tangent velocity and the rotation axis
    // stay set.
    emitter->SetUseWorldSpace(true);

    // Life curves and a larger sheet played twice.
    AnimationCurve grow;
    grow.AddKey(KeyframeTpl<float>(0.0f, 0.5f));
    grow.AddKey(KeyframeTpl<float>(1.0f, 2.0f));
    AnimationCurve spin;
    spin.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    spin.AddKey(KeyframeTpl<float>(1.0f, 360.0f));
    // Curves and sheet are not taken off again, so all later seeds carry them.
    renderer->SetWidthCurve(grow);
    renderer->SetRotationCurve(spin);
    UVAnimation sheet;
    sheet.xTile = 4;
    sheet.yTile = 4;
    sheet.cycles = 2.0f;
    renderer->SetUVAnimation(sheet);
    for (int mode : {0, 4, 5})
    {
        renderer->SetRenderMode(mode);
        seeds.push_back(MakeParticleInput(*emitter, *animator, *renderer, written, 5, 0, 0, false));
    }
    renderer->SetRenderMode(ParticleRenderer::kBillboard);

    // A one-shot burst that destroys itself when spent, over long frames.
    emitter->SetOneShot(true);
    // Energies of 0.1 to 0.2 against frames of 0.25 seconds: each particle is spent within one
    // step, which sets off the destruction early in the eight frames.
    emitter->SetMinEnergy(0.1f);
    emitter->SetMaxEnergy(0.2f);
    animator->SetAutodestructState(ParticleAnimator::kAutodestructArmed);
    seeds.push_back(MakeParticleInput(*emitter, *animator, *renderer, none, 8, 5, 0, false));
    // A frozen system of written particles.
    emitter->SetOneShot(false);
    animator->SetAutodestructState(ParticleAnimator::kAutodestructOff);
    animator->SetStopSimulation(true);
    seeds.push_back(MakeParticleInput(*emitter, *animator, *renderer, written, 3, 0, 0, false));
    // Emission far beyond the limit.
    animator->SetStopSimulation(false);
    // Asks for a billion particles, so the limit itself has to hold the count down.
    emitter->SetMinEmission(1e9f);
    emitter->SetMaxEmission(1e9f);
    seeds.push_back(MakeParticleInput(*emitter, *animator, *renderer, none, 2, 0, 0, false));

    // The extended inputs: the ball's sparks from an octahedron, then from strips with degenerate
    // triangles and from a strip of nothing else, the fountain's collider, the waving line and the
    // ball's trail as the showcase stores them.
    emitter->SetMinEmission(60.0f);
    emitter->SetMaxEmission(80.0f);
    MeshParticleEmitter* meshEmitter = static_cast<MeshParticleEmitter*>(Object::Produce(ClassID(MeshParticleEmitter)));
    // The spark animator and renderer are here only because SetUpBallSparks fills all three; no
    // input stores them.
    ParticleAnimator* sparkAnimator = static_cast<ParticleAnimator*>(Object::Produce(ClassID(ParticleAnimator)));
    ParticleRenderer* sparkRenderer = static_cast<ParticleRenderer*>(Object::Produce(ClassID(ParticleRenderer)));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(Object::Produce(ClassID(WorldParticleCollider)));
    LineRenderer* line = static_cast<LineRenderer*>(Object::Produce(ClassID(LineRenderer)));
    TrailRenderer* trail = static_cast<TrailRenderer*>(Object::Produce(ClassID(TrailRenderer)));
    for (Object* object : std::initializer_list<Object*>{meshEmitter, sparkAnimator, sparkRenderer, mesh, collider, line, trail})
        object->Reset();
    SetUpBallSparks(*meshEmitter, *sparkAnimator, *sparkRenderer);
    SetUpFountainCollider(*collider);
    SetUpWavingLine(*line);
    SetUpBallTrail(*trail);
    const Vector3f corners[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    mesh->SetVertices(corners, 6);
    // The corners serve as normals too, since each is a unit vector pointing away from the centre.
    mesh->SetNormals(corners, 6);
    mesh->SetSubMeshCount(1);
    // Eight faces of three corners, four around +z (corner 4) and four around -z (corner 5).
    const UInt16 faces[24] = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    mesh->SetTriangles(faces, 24, 0, false);
    // Holds references, so the changes made to these components further down show up in the later
    // seeds without building it again.
    const ExtendedSettings extended = {*meshEmitter, *mesh, *collider, *line, *trail};
    seeds.push_back(MakeExtendedParticleInput(*emitter, *animator, *renderer, extended, written, 8, 0, 0, false));
    meshEmitter->SetInterpolateTriangles(true);
    seeds.push_back(MakeExtendedParticleInput(*emitter, *animator, *renderer, extended, written, 6, 1, 1, true));
    // Nine indices make seven strip triangles, of which only (0, 2, 4) has three different
    // corners.
    const UInt16 strip[9] = {5, 5, 0, 0, 2, 4, 4, 4, 1};
    mesh->SetTriangles(strip, 9, 0, true);
    seeds.push_back(MakeExtendedParticleInput(*emitter, *animator, *renderer, extended, written, 4, 0, 2, false));
    // Its four triangles (0 0 1, 0 1 1, 1 1 2, 1 2 2) all repeat a corner, so the emitter finds no
    // area to emit from.
    const UInt16 flat[6] = {0, 0, 1, 1, 2, 2};
    mesh->SetTriangles(flat, 6, 0, true);
    seeds.push_back(MakeExtendedParticleInput(*emitter, *animator, *renderer, extended, written, 3, 0, 0, false));
    // Goes on with the flat strip, now in systematic mode, on a mirrored local-space system with
    // one-second frames and a trail that may destroy its object.
    meshEmitter->SetSystematic(true);
    emitter->SetUseWorldSpace(false);
    trail->SetAutodestruct(true);
    seeds.push_back(MakeExtendedParticleInput(*emitter, *animator, *renderer, extended, written, 8, 6, 3, false));

    // The inputs are plain bytes by now, so nothing in the seeds refers to these objects.
    for (Object* object : std::initializer_list<Object*>{meshEmitter, sparkAnimator, sparkRenderer, mesh, collider, line, trail})
        DestroyObject(object);
    DestroyObject(emitter);
    DestroyObject(animator);
    DestroyObject(renderer);
    return seeds;
}
}
