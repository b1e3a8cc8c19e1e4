// Loading asset files completely: many small objects (creation, reading and awakening per
// object) and one object of bulk array data, beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <typeinfo>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

namespace
{
// Times complete loads of two asset files, one with ten thousand small chained objects and one
// with a single 16 MiB array, against a memcpy of as many bytes. A shared Files object writes both
// files on first use, and the benchmarks fetch it before their timing loops, so the writing is not
// counted. Each load iteration loads a file, checks with the clock stopped that everything
// arrived, then unloads it, so the next iteration has to create the objects again. The bulk file's
// image is kept in memory too, as the source for loading from memory and for the memcpy.
const int kSmallObjectCount = 10000;
const int kBulkBytes = 16 << 20;

// A typical small asset: a name, a few numbers and a reference to another object.
class SmallObject : public NamedObject
{
public:
    typedef NamedObject Super;
    explicit SmallObject(ObjectCreationMode mode) : NamedObject(mode) {}
    // Must agree with the ID that Files registers and produces objects under; 4062 plays the same
    // part for BulkObject.
    int GetClassID() const override { return 4061; }
    static Object* Produce(ObjectCreationMode mode) { return new SmallObject(mode); }
    // Only counts, so that the benchmark can tell whether every object of the file was awakened.
    void AwakeFromLoad(AwakeFromLoadMode) override { ++s_Awoken; }
    DECLARE_OBJECT_SERIALIZE()

    int m_Value = 0;
    float m_Weight = 0;
    PPtr<Object> m_Next;
    static int s_Awoken;
};
int SmallObject::s_Awoken = 0;

// The same field list serves writing and reading, so its order is the stored order: the base
// class's fields, then these three.
template <class TransferFunction>
void SmallObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Weight);
    TRANSFER(m_Next);
}
IMPLEMENT_OBJECT_SERIALIZE(SmallObject)

class BulkObject : public NamedObject
{
public:
    typedef NamedObject Super;
    explicit BulkObject(ObjectCreationMode mode) : NamedObject(mode) {}
    int GetClassID() const override { return 4062; }
    static Object* Produce(ObjectCreationMode mode) { return new BulkObject(mode); }
    DECLARE_OBJECT_SERIALIZE()

    std::vector<UInt8> m_Data;
};

template <class TransferFunction>
void BulkObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Data);
}
IMPLEMENT_OBJECT_SERIALIZE(BulkObject)

// One manager and the two files, made once for the whole run.
struct Files
{
    PathNamePersistentManager manager;
    std::string folder;
    std::string small;
    std::string bulk;
    std::vector<UInt8> smallImage;
    std::vector<UInt8> bulkImage;

    Files() : manager(0, 2)
    {
        // The base classes come first, because the two registrations below name NamedObject as
        // their parent. Object itself is registered only if nothing has done so already.
        if (Object::ClassIDToRTTI(0) == nullptr)
            Object::RegisterClass();
        NamedObject::RegisterClass();
        Object::RegisterClass(4061, ClassID(NamedObject), "BenchSmallObject", typeid(SmallObject*).name(),
            (int)sizeof(SmallObject), &SmallObject::Produce, false);
        Object::RegisterClass(4062, ClassID(NamedObject), "BenchBulkObject", typeid(BulkObject*).name(),
            (int)sizeof(BulkObject), &BulkObject::Produce, false);

        folder = MakeTestFolder("bench");
        small = folder + "/small";
        bulk = folder + "/bulk";

        // Keeps the objects alive until both files are written, since each small one refers to the
        // one made before it.
        std::vector<Object*> made;
        AssetFileWriter smallWriter(small);
        SmallObject* previous = nullptr;
        // Object i is stored under ID i + 1 and points at its predecessor. For i = 2 that gives
        // "object 2", value 2, weight 1.0 and ID 3, with a reference to the object of ID 2; the
        // first object's reference is null.
        for (int i = 0; i < kSmallObjectCount; ++i)
        {
            SmallObject* object = static_cast<SmallObject*>(Object::Produce(4061));
            object->SetName("object " + std::to_string(i));
            object->m_Value = i;
            object->m_Weight = i * 0.5f;
            object->m_Next = previous;
            previous = object;
            smallWriter.AddObject(*object, i + 1);
            made.push_back(object);
        }
        smallWriter.WriteFile(small);
        smallImage = smallWriter.Build();

        BulkObject* blob = static_cast<BulkObject*>(Object::Produce(4062));
        blob->m_Data.resize(kBulkBytes);
        for (int i = 0; i < kBulkBytes; ++i)
            blob->m_Data[i] = (UInt8)(i * 7);
        AssetFileWriter bulkWriter(bulk);
        bulkWriter.AddObject(*blob, 1);
        bulkWriter.WriteFile(bulk);
        bulkImage = bulkWriter.Build();
        made.push_back(blob);
        // The originals go before any load, so the objects found after a load are the ones it
        // made.
        for (Object* o : made)
            DestroyObject(o);
    }

    // The files are removed first because rmdir only takes an empty folder.
    ~Files()
    {
        unlink(small.c_str());
        unlink(bulk.c_str());
        rmdir(folder.c_str());
    }

    // Destroys what a load made; the file is closed first so that its records stay readable.
    void Unload(const std::string& path)
    {
        // The IDs are copied into a local set before the stream is unloaded, so the loop below no
        // longer has to ask the manager about this path.
        std::set<SInt32> loaded;
        manager.GetLoadedObjectIDsAtPath(path, loaded);
        manager.UnloadStream(path);
        for (SInt32 id : loaded)
            DestroyObject(Object::IDToPointer(id));
    }
};

// A function-local static is built on the first call and destroyed at program exit, so the files
// are written once and then removed.
Files& GetFiles()
{
    static Files files;
    return files;
}

// Loading prints a line per file to the console; the benchmark's own report is what matters,
// so the console is pointed at /dev/null for the duration (a few microseconds a load).
void LoadQuietly(PersistentManager& manager, const std::string& path)
{
    // Both descriptors are made once, and the console is duplicated before the first redirection,
    // so s_Console keeps leading to the real one.
    static const int s_Null = open("/dev/null", O_WRONLY);
    static const int s_Console = dup(STDOUT_FILENO);
    // Text still buffered from earlier belongs on the console, so it is flushed before the switch.
    // The flush after the load sends the load's own lines to /dev/null; without it they would
    // appear once the console is back.
    std::fflush(stdout);
    dup2(s_Null, STDOUT_FILENO);
    manager.LoadFileCompletely(path, nullptr, -1);
    std::fflush(stdout);
    dup2(s_Console, STDOUT_FILENO);
}

void BM_LoadSmallObjectsFromDisk(benchmark::State& state)
{
    Files& files = GetFiles();
    for (auto _ : state)
    {
        // The count is static and would run on from the last iteration: a second load would end at
        // 20,000 and fail the check.
        SmallObject::s_Awoken = 0;
        LoadQuietly(files.manager, files.small);
        state.PauseTiming();
        if (SmallObject::s_Awoken != kSmallObjectCount)
            state.SkipWithError("not every object was loaded");
        files.Unload(files.small);
        state.ResumeTiming();
    }
    // A rate, inverted, is seconds per object: 10 loads of 20 ms each are 100,000 objects in 0.2
    // s, so 2 microseconds apiece.
    state.counters["per_object"] = benchmark::Counter((double)state.iterations() * kSmallObjectCount,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadSmallObjectsFromDisk)->Unit(benchmark::kMillisecond);

void BM_LoadBulkObject(benchmark::State& state, bool fromMemory)
{
    Files& files = GetFiles();
    const std::string path = fromMemory ? std::string("bulk in memory") : files.bulk;
    for (auto _ : state)
    {
        // Done again in each iteration, since Unload ends by dropping the stream, and timed as
        // part of the load.
        if (fromMemory)
            files.manager.LoadMemoryStream(path, files.bulkImage.data(), (int)files.bulkImage.size());
        LoadQuietly(files.manager, path);
        state.PauseTiming();
        std::set<SInt32> loaded;
        files.manager.GetLoadedObjectIDsAtPath(path, loaded);
        // The size is tested first, so an empty set is never dereferenced.
        if (loaded.size() != 1 || static_cast<BulkObject*>(Object::IDToPointer(*loaded.begin()))->m_Data.size() != (size_t)kBulkBytes)
            state.SkipWithError("the bulk object was not loaded");
        files.Unload(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBulkBytes);
}
BENCHMARK_CAPTURE(BM_LoadBulkObject, FromDisk, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadBulkObject, FromMemory, true)->Unit(benchmark::kMillisecond);

// The same bytes copied into a buffer that is already in use, and into a fresh one.
void BM_MemcpyBulk(benchmark::State& state, bool freshBuffer)
{
    const std::vector<UInt8>& source = GetFiles().bulkImage;
    // The vector zeroes its storage here, so its pages are already in use when timing starts.
    std::vector<UInt8> warm(kBulkBytes);
    for (auto _ : state)
    {
        if (freshBuffer)
        {
            // Allocation and release are timed along with the copy. DoNotOptimize keeps the
            // compiler from dropping a copy into memory that is freed unread.
            UInt8* target = static_cast<UInt8*>(std::malloc(kBulkBytes));
            std::memcpy(target, source.data(), kBulkBytes);
            benchmark::DoNotOptimize(target);
            std::free(target);
        }
        else
        {
            std::memcpy(warm.data(), source.data(), kBulkBytes);
            benchmark::DoNotOptimize(warm.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBulkBytes);
}
BENCHMARK_CAPTURE(BM_MemcpyBulk, IntoWarmBuffer, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyBulk, IntoFreshBuffer, true)->Unit(benchmark::kMillisecond);
}
