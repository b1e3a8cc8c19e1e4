/*
 * Reads arbitrary bytes as a stored mesh, wakes it, and checks that the result is consistent and
 * survives the operations the engine runs on it. The first byte selects one of five readers and
 * the rest is the stream. After the checks the mesh is written, read into a second mesh and
 * written again, and the two streams must match. The seeds use the same layout, so a change to the
 * reader numbers has to reach both functions.
 */
#include "Tests/Graphics/Support/MeshFuzzTarget.h"

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"

#include <cmath>

namespace
{
// These values are the first byte of an input, so reordering them gives kept inputs another
// reader. kReaderCount must stay last, as it is the divisor that maps a byte to a reader.
enum Reader
{
    kStreamed,
    kStreamedSwapped,
    kConverting,
    kConvertingSwapped,
    kConvertingVersion1,
    kReaderCount,
};

// Built on the first call from a temporary mesh and kept for later calls, since the tree depends
// on the code's fields and not on the input.
const TypeTree& CurrentTree()
{
    static TypeTree tree;
    static bool built = false;
    if (!built)
    {
        Mesh mesh(kCreateObjectDefault);
        GenerateTypeTree(mesh, tree);
        built = true;
    }
    return tree;
}

// Made from an object with no vertices and no levels, yet used to read streams that hold both: the
// tree describes the fields, not their contents.
const TypeTree& Version1Tree()
{
    static const TypeTree tree = MeshTest::MakeOldLayout("", {}, {}).tree;
    return tree;
}

#define Check(condition) FuzzCheckAt(condition, "mesh", #condition)
}

namespace MeshFuzz
{
void ReadMeshInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    EnsureEngineClassesRegistered();
    // Any byte selects a reader: 7 % 5 is 2, the converting one.
    const int reader = data[0] % kReaderCount;
    // The cacher reads from this copy, so it must live until the reader has ended.
    const std::vector<UInt8> bytes(data + 1, data + size);
    const int length = int(bytes.size());

    Mesh* mesh = new Mesh(kCreateObjectDefault);
    MemoryCacherRead cacher(bytes.data(), length);
    if (reader == kStreamed || reader == kStreamedSwapped)
    {
        // The byte order is a template argument of the streamed reader, hence two branches; the
        // converting reader takes it as a flag.
        if (reader == kStreamed)
        {
            StreamedBinaryRead<false> read;
            read.Init(0).InitRead(cacher, 0, length);
            mesh->VirtualRedirectTransfer(read);
            read.GetCache().End();
        }
        else
        {
            StreamedBinaryRead<true> read;
            read.Init(0).InitRead(cacher, 0, length);
            mesh->VirtualRedirectTransfer(read);
            read.GetCache().End();
        }
    }
    else
    {
        const TypeTree& tree = reader == kConvertingVersion1 ? Version1Tree() : CurrentTree();
        SafeBinaryRead read;
        read.Init(tree, 0, length, reader == kConvertingSwapped ? kSwapEndianess : 0).InitRead(cacher, 0, length);
        mesh->VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    mesh->AwakeFromLoad(kDidLoadFromDisk);

    std::string problem;
    Check(mesh->IsDataValid(problem));
    // Holds for streams that store 32-bit indices too: once awake, the mesh must have 16-bit ones.
    // The wide seeds below exercise this.
    Check(mesh->GetUse16BitIndices());
    const Vector3f center = mesh->GetBounds().GetCenter(), extent = mesh->GetBounds().GetExtent();
    for (float value : {center.x, center.y, center.z, extent.x, extent.y, extent.z})
        Check(std::isfinite(value));

    // What the engine does with a loaded mesh must stay inside its arrays.
    IndexList triangles;
    mesh->GetTriangles(triangles);
    for (UInt32 index : triangles)
        Check(index < mesh->GetVertexCount());
    for (int i = 0; i < mesh->GetSubMeshCount(); ++i)
    {
        IndexList strip;
        if (mesh->GetSubMesh(i).isTriStrip != 0)
            mesh->GetStrips(strip, unsigned(i));
        Check(mesh->GetSubMeshBuffer16(i) != nullptr || mesh->GetIndexBuffer().empty());
    }
    UInt32 corners[3];
    // Called even when the mesh has no triangle or skin. The results are dropped, as the calls are
    // made for the memory they touch.
    mesh->ExtractTriangle(0, corners);
    mesh->GetSkinInfluence(2);
    mesh->GetSkinInfluence(1);
    mesh->RecalculateNormals();
    mesh->RebuildCollisionTriangles();
    // Stripping costs far more than reading: only small meshes, or the fuzzer slows to a crawl.
    if (triangles.size() <= 3000)
        mesh->Optimize();

    // What was kept writes and reads back to the same stream.
    const std::vector<UInt8> written = WriteObjectToBytes(*mesh);
    Mesh* again = new Mesh(kCreateObjectDefault);
    ReadObjectFromBytes(*again, written);
    // The second mesh is woken before it is written, so waking a mesh that was already put in
    // order must change nothing.
    again->AwakeFromLoad(kDidLoadFromDisk);
    Check(WriteObjectToBytes(*again) == written);
    DestroyObject(again);
    DestroyObject(mesh);
}

std::vector<std::vector<uint8_t>> MeshSeeds()
{
    EnsureMessageHandlersBuilt();
    std::vector<std::vector<uint8_t>> seeds;
    // Puts the reader's number in front of the stream, the layout ReadMeshInput takes apart.
    auto add = [&seeds](int reader, const std::vector<UInt8>& stream) {
        std::vector<uint8_t> seed(1, uint8_t(reader));
        seed.insert(seed.end(), stream.begin(), stream.end());
        seeds.push_back(seed);
    };

    Mesh* filled = MeshTest::NewFilledMesh("Filled");
    Mesh* grid = MeshTest::NewGridMesh("Grid", 3, 2);
    grid->Optimize();
    grid->RecalculateNormals();
    for (Mesh* mesh : {filled, grid})
    {
        MeshTest::StoredMesh stored = MeshTest::StoredMesh::Of(*mesh);
        add(kStreamed, stored.Bytes());
        add(kStreamedSwapped, stored.Bytes(true));
        add(kConverting, stored.Bytes());
        add(kConvertingSwapped, stored.Bytes(true));
    }
    // The filled mesh again with 32-bit indices, which its setters do not store. Each index is
    // written low byte first, as four bytes.
    MeshTest::StoredMesh wide = MeshTest::StoredMesh::Of(*filled);
    wide.m_Use16BitIndices = 0;
    wide.m_IndexBuffer.clear();
    for (UInt16 index : {0, 2, 1, 1, 2, 3, 0, 2, 1, 3})
        wide.m_IndexBuffer.insert(wide.m_IndexBuffer.end(), {UInt8(index), 0, 0, 0});
    // The strip starts after the list's six indices of 4 bytes, at 6 * 4 = 24.
    wide.m_SubMeshes[1].firstByte = 24;
    add(kStreamed, wide.Bytes());
    add(kStreamedSwapped, wide.Bytes(true));
    DestroyObject(filled);
    DestroyObject(grid);

    const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    // Two levels of detail: the first has a face list and a strip, the second a single triangle.
    // The next seed has vertices but no level at all.
    add(kConvertingVersion1, MeshTest::MakeOldLayout("Old", square, {{{{0, 2, 1, 1, 2, 3}, {}}, {{}, {0, 1, 2, 3}}}, {{{0, 1, 2}, {}}}}).bytes);
    add(kConvertingVersion1, MeshTest::MakeOldLayout("None", square, {}).bytes);
    return seeds;
}
}
