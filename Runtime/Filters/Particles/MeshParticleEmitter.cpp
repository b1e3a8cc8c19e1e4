/*
 * Places newly emitted particles on a mesh: on its vertices in turn, at random points of random
 * triangles (list or strip), or on random vertices. SetupParticles checks the mesh, gathers what
 * it needs in a Surface, picks a place for each particle with FindVertexPoint or
 * FindTrianglePoint, and lets FinishParticle fill in the rest. Particles without a valid place are
 * dropped by packing the others together and shortening both arrays. All random values come from
 * one shared generator, so the number and order of draws decide whether a run repeats.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstring>

IMPLEMENT_CLASS_HAS_INIT(MeshParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

namespace
{
// Every draw of the mesh emitters, interleaved across emitters in update order.
Rand gMeshRand(1);

// Tries at finding a non-degenerate strip triangle at random before the particle is given up:
// only a strip whose valid triangles all lie past the drawn range could use them up.
const int kMaxStripSearches = 1024;

// The cast is unchecked, so this and the setter below may be called only for components of the
// class they are registered for in InitializeClass.
PPtr<Mesh> GetEmitterMesh(Halvo::Component& emitter)
{
    return static_cast<MeshParticleEmitter&>(emitter).GetMesh();
}

void SetEmitterMesh(Halvo::Component& emitter, PPtr<Mesh> mesh)
{
    static_cast<MeshParticleEmitter&>(emitter).SetMesh(mesh);
}
}

// The result includes min but not max, whichever is larger: from 2 to 6 a draw of 11 gives 2 + 11
// % 4 = 5, and from 6 to 2 it gives 6 - 3 = 3. Equal bounds return at once and take no draw from
// the generator. The 64-bit arithmetic keeps the difference of two distant ints from overflowing.
int RangedRandom(Rand& rand, int min, int max)
{
    if (min == max)
        return min;
    const int64_t v = int64_t(rand.Get());
    if (min < max)
        return int(int64_t(min) + v % (int64_t(max) - int64_t(min)));
    return int(int64_t(min) - v % (int64_t(min) - int64_t(max)));
}

Vector3f RandomBarycentricCoord(Rand& rand)
{
    float t1 = rand.GetFloat();
    float t2 = rand.GetFloat();
    // Pairs in the far half of the unit square are folded back into the triangle, which keeps the
    // points evenly spread and the third weight from going negative: 0.8 and 0.7 become 0.2 and
    // 0.3, leaving 0.5.
    if (t1 + t2 > 1.0f)
    {
        t1 = 1.0f - t1;
        t2 = 1.0f - t2;
    }
    return Vector3f(t1, t2, 1.0f - t1 - t2);
}

// A view of the mesh for one SetupParticles call. It owns nothing: its pointers lead into the
// mesh's own arrays and hold only while those stay unchanged.
struct MeshParticleEmitter::Surface
{
    const Vector3f* vertices;
    int vertexCount;
    // Null when the mesh has no normals.
    const Tangent* tangents;
    // Submesh 0's indices as stored (read with memcpy: stored offsets need not be aligned).
    const uint8_t* indices;
    int indexCount;
    int triangleCount;
    bool strip;
    Matrix4x4f scale;
    // Takes normals straight to world axes, rotation included, whereas scale leaves points
    // unrotated until FinishParticle turns them.
    Matrix3x3f normalMatrix;

    // The position is not checked here; callers keep it below indexCount. The value read may still
    // lie past the vertices, which FindTrianglePoint checks.
    int Index(int position) const
    {
        uint16_t value;
        std::memcpy(&value, indices + size_t(position) * 2, 2);
        return value;
    }
    // k is the position of the triangle's last corner, so it must be at least 2. Strips repeat an
    // index to join separate pieces, and such triangles have no area: 4, 5, 5 is one.
    bool Degenerate(int k) const
    {
        const int a = Index(k - 2);
        const int b = Index(k - 1);
        const int c = Index(k);
        return a == b || b == c || a == c;
    }
};

MeshParticleEmitter::MeshParticleEmitter(ObjectCreationMode mode)
    : ParticleEmitter(mode)
    , m_InterpolateTriangles(false)
    , m_Systematic(false)
    , m_MinNormalVelocity(0.0f)
    , m_MaxNormalVelocity(0.0f)
    , m_VertexIndex(0)
{
}

void MeshParticleEmitter::InitializeClass()
{
    MeshFilter::RegisterMeshUser({ClassID(MeshParticleEmitter), &GetEmitterMesh, &SetEmitterMesh});
}

void MeshParticleEmitter::CleanupClass()
{
    MeshFilter::UnregisterMeshUser(ClassID(MeshParticleEmitter));
}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

template <class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    // m_VertexIndex is not stored, so a newly loaded emitter starts its systematic walk at vertex
    // 0.
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

Rand& MeshParticleEmitter::GetRandomGenerator()
{
    return gMeshRand;
}

void MeshParticleEmitter::SetMesh(PPtr<Mesh> mesh)
{
    // m_VertexIndex may now lie past the new mesh's last vertex; SetupParticles returns it to 0
    // before using it.
    m_Mesh = mesh;
    SetDirty();
}

bool MeshParticleEmitter::FindVertexPoint(const Surface& surface, int vertexIndex, Vector3f& point, Vector3f& normal) const
{
    if (vertexIndex < 0 || vertexIndex >= surface.vertexCount)
        return false;
    point = surface.scale.MultiplyPoint3(surface.vertices[vertexIndex]);
    // Without normals the zero vector makes the normal velocity add nothing in FinishParticle.
    normal = surface.tangents != nullptr ? NormalizeFast(surface.normalMatrix.MultiplyVector3(surface.tangents[vertexIndex].normal))
                                         : Vector3f::zero;
    return IsFiniteVector(point) && IsFiniteVector(normal);
}

bool MeshParticleEmitter::FindTrianglePoint(const Surface& surface, int a, int b, int c, Vector3f& point, Vector3f& normal) const
{
    // Drawn before the indices are checked, so a refused triangle uses up the same two draws as an
    // accepted one.
    const Vector3f weights = RandomBarycentricCoord(gMeshRand);
    // Only the upper end needs a check, since Index gives values from 0 to 65535.
    if (a >= surface.vertexCount || b >= surface.vertexCount || c >= surface.vertexCount)
        return false;
    const Vector3f* v = surface.vertices;
    point = surface.scale.MultiplyPoint3(v[a] * weights.x + v[b] * weights.y + v[c] * weights.z);
    if (surface.tangents != nullptr)
    {
        const Tangent* t = surface.tangents;
        const Vector3f n = t[a].normal * weights.x + t[b].normal * weights.y + t[c].normal * weights.z;
        normal = NormalizeFast(surface.normalMatrix.MultiplyVector3(n));
    }
    else
        normal = Vector3f::zero;
    return IsFiniteVector(point) && IsFiniteVector(normal);
}

// Fills in everything but the energy, which the caller has already set. It makes seven draws in a
// fixed order: two for the position, one for the speed along the normal, three for the random
// velocity and one for the size.
void MeshParticleEmitter::FinishParticle(Vector3f& position, Particle& particle, const Vector3f& velocityOffset,
    const Matrix3x3f& rotation, float deltaTime, const Vector3f& point, const Vector3f& normal)
{
    // Born somewhere along this frame's path of the emitter, already a random part of the frame
    // on its way.
    position = m_PrevEmitterPos;
    float t = gMeshRand.GetFloat();
    // With a frame of 0.02 seconds and a draw of 0.25, the particle has already travelled for
    // 0.015 seconds.
    position += velocityOffset * (deltaTime * (1.0f - t));
    t = gMeshRand.GetFloat();
    position += (m_EmitterPos - m_PrevEmitterPos) * t;
    position += rotation.MultiplyVector3(point);

    t = gMeshRand.GetFloat();
    // The normal is in world axes already and must not be rotated again, unlike the random
    // velocity below.
    particle.velocity = velocityOffset + normal * ParticleLerp(m_MaxNormalVelocity, m_MinNormalVelocity, t);
    particle.velocity += rotation.MultiplyVector3(RandomPointInsideEllipsoid(gMeshRand, m_RndVelocity));

    particle.color = ColorRGBA32(255, 255, 255, 255);
    t = gMeshRand.GetFloat();
    particle.size = ParticleLerp(m_MaxSize, m_MinSize, t);
}

void MeshParticleEmitter::SetupParticles(ParticlePositionArray& positions, ParticleArray& particles, const Vector3f& velocityOffset,
    const Matrix3x3f& rotation, int firstIndex)
{
    // Particles before this index are older ones and are left as they are.
    const size_t first = size_t(firstIndex);
    // The entries Emit added stay only if they are placed.
    auto takeBack = [&](size_t kept) {
        positions.resize(kept);
        particles.resize(kept);
    };

    const Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSubMesh(0).indexCount == 0)
        return takeBack(first);
    // Surface::Index reads two bytes per index, so wider indices would be misread.
    if (!mesh->GetUse16BitIndices())
    {
        ErrorStringObject("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.", this);
        return takeBack(first);
    }

    const SubMesh& submesh = mesh->GetSubMesh(0);
    const size_t indexBytes = mesh->GetIndexBuffer().size();
    // The subtraction comes only after firstByte is known to fit, so it cannot wrap around, and
    // dividing the bytes avoids overflow in multiplying the count. With 100 bytes and a start at
    // 40, 30 indices fit and 31 are refused. The last test lets the count be converted to int.
    if (size_t(submesh.firstByte) > indexBytes || (indexBytes - size_t(submesh.firstByte)) / 2 < size_t(submesh.indexCount)
        || submesh.indexCount > 0x7FFFFFFFu)
    {
        ErrorStringObject(Format("Mesh particle emitter '%s': the indices of mesh '%s' lie outside its index buffer; nothing is emitted",
                              EscapeForLog(GetName()).c_str(), EscapeForLog(mesh->GetName()).c_str()),
            this);
        return takeBack(first);
    }

    Surface surface;
    surface.vertices = mesh->GetVertices().data();
    surface.vertexCount = int(std::min<size_t>(mesh->GetVertices().size(), 0x7FFFFFFF));
    // Normals are looked up by vertex index, so an array shorter than the vertices counts as
    // having none.
    const bool hasNormals = !mesh->GetTangentSpace().empty() && mesh->GetTangentSpace().size() >= mesh->GetVertices().size();
    surface.tangents = hasNormals ? mesh->GetTangentSpace().data() : nullptr;
    surface.indices = mesh->GetIndexBuffer().data() + submesh.firstByte;
    surface.indexCount = int(submesh.indexCount);
    surface.strip = submesh.isTriStrip != 0;
    // Limited to the whole triangles the checked indices can hold: 10 indices allow at most 3,
    // whose last corner is at position 8.
    surface.triangleCount = int(std::min<uint32_t>(submesh.triangleCount, submesh.indexCount / 3));

    Transform* transform = QueryComponent<Transform>();
    if (transform != nullptr)
        CalculateScaleOnlyTransform(*transform, surface.scale);
    else
        surface.scale.SetIdentity();
    // Normals need the inverse transpose to stay perpendicular under uneven scale: with scale (2,
    // 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the stretched edge
    // (2, -1, 0).
    Matrix3x3f normalMatrix = rotation * Matrix3x3f(surface.scale);
    // A flat scale has no inverse: normals then only turn with the emitter.
    surface.normalMatrix = normalMatrix.InvertTranspose() ? normalMatrix : rotation;

    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;

    // A strip without one valid triangle has nowhere to place a particle.
    bool stripHasTriangle = false;
    // Looked up once per call, so the loop below never searches a strip that has nothing to find.
    if (m_InterpolateTriangles && surface.strip)
        for (int k = 2; k < surface.indexCount && !stripHasTriangle; ++k)
            stripHasTriangle = !surface.Degenerate(k);

    const size_t count = std::min(positions.size(), particles.size());
    size_t kept = first;
    int refused = 0;
    // i counts the attempts while kept is the slot being filled, so a refused particle's slot is
    // reused by the next one. With 5 new particles from index 10 and 2 refused, the arrays end at
    // length 13.
    for (size_t i = first; i < count; ++i)
    {
        Vector3f& position = positions[kept];
        Particle& particle = particles[kept];
        Vector3f point;
        Vector3f normal;
        bool placed = false;
        if (m_Systematic)
        {
            if (surface.vertexCount <= 0)
                break;
            if (m_VertexIndex >= surface.vertexCount || m_VertexIndex < 0)
                m_VertexIndex = 0;
            const int vertex = m_VertexIndex;
            // Moves on even if this vertex is then refused, so a bad vertex cannot hold up the
            // walk.
            m_VertexIndex = m_VertexIndex + 1 >= surface.vertexCount ? 0 : m_VertexIndex + 1;
            particle.energy = SecondsToEnergyTicks(ParticleLerp(m_MaxEnergy, m_MinEnergy, gMeshRand.GetFloat()) + deltaTime) + 1;
            placed = FindVertexPoint(surface, vertex, point, normal);
        }
        else if (m_InterpolateTriangles && surface.strip)
        {
            particle.energy = SecondsToEnergyTicks(ParticleLerp(m_MaxEnergy, m_MinEnergy, gMeshRand.GetFloat()) + deltaTime) + 1;
            // Leaving the loop gives up all remaining particles without counting them as refused,
            // so no error is logged for them.
            if (!stripHasTriangle || surface.indexCount < 3)
                break;
            // Drawn again and walked forward while the triangle is degenerate.
            int k = RangedRandom(gMeshRand, 2, surface.indexCount);
            bool found = !surface.Degenerate(k);
            for (int tries = 0; !found && tries < kMaxStripSearches; ++tries)
            {
                k = RangedRandom(gMeshRand, 2, surface.indexCount);
                // The walk stops at the strip's end without wrapping round; running off it costs
                // one try and leads to a new draw.
                while (k < surface.indexCount && surface.Degenerate(k))
                    ++k;
                found = k < surface.indexCount;
            }
            if (found)
                placed = FindTrianglePoint(surface, surface.Index(k - 2), surface.Index(k - 1), surface.Index(k), point, normal);
        }
        else if (m_InterpolateTriangles)
        {
            particle.energy = SecondsToEnergyTicks(ParticleLerp(m_MaxEnergy, m_MinEnergy, gMeshRand.GetFloat()) + deltaTime) + 1;
            if (surface.triangleCount <= 0)
                break;
            // k is below triangleCount, so 3 * k + 2 stays within the checked indices.
            const int k = RangedRandom(gMeshRand, 0, surface.triangleCount);
            placed = FindTrianglePoint(surface, surface.Index(3 * k), surface.Index(3 * k + 1), surface.Index(3 * k + 2), point, normal);
        }
        else
        {
            if (surface.vertexCount <= 0)
                break;
            // Here the vertex is drawn before the energy, while the triangle branches draw the
            // energy first; swapping them would change the sequence of a repeated run.
            const int vertex = RangedRandom(gMeshRand, 0, surface.vertexCount);
            particle.energy = SecondsToEnergyTicks(ParticleLerp(m_MaxEnergy, m_MinEnergy, gMeshRand.GetFloat()) + deltaTime) + 1;
            placed = FindVertexPoint(surface, vertex, point, normal);
        }
        if (!placed)
        {
            ++refused;
            continue;
        }
        FinishParticle(position, particle, velocityOffset, rotation, deltaTime, point, normal);
        // Only now does position hold the final place; refused particles never widen the box.
        m_PrivateInfo.aabb.Encapsulate(position);
        ++kept;
    }
    // One line per call, however many particles were refused.
    if (refused > 0)
        ErrorStringObject(Format("Mesh particle emitter '%s': %d particles had no valid place on mesh '%s' (indices past its %d vertices, "
                                 "or values that are not finite numbers) and are not emitted",
                              EscapeForLog(GetName()).c_str(), refused, EscapeForLog(mesh->GetName()).c_str(), surface.vertexCount),
            this);
    // Cuts off the slots left over by refused or abandoned particles.
    takeBack(kept);
}
