// Loading large arrays of plain values (vertices, samples, key frames) through both readers,
// against a plain memcpy of the same bytes. The readers' counter "of_memcpy" is their
// throughput as a share of the memcpy measured in the same run (1.0: as fast as memcpy).
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Vector3.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
const size_t kArrayBytes = 16u << 20;

// One array field, as a mesh holds its vertices.
template <class T>
struct ArrayHolder
{
    std::vector<T> m_Values;

    static const char* GetTypeString() { return "ArrayHolder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer) { TRANSFER(m_Values); }
};

float Wobble(size_t i)
{
    unsigned h = (unsigned)i * 2654435761u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return (float)(h & 0xFFFF) / 32767.5f - 1.0f;
}

template <class T>
T ValueAt(size_t i);
template <>
float ValueAt<float>(size_t i) { return Wobble(i); }
template <>
Vector3f ValueAt<Vector3f>(size_t i) { return Vector3f(Wobble(3 * i), Wobble(3 * i + 1), Wobble(3 * i + 2)); }

// The stored object: 16 MiB of array data behind its count, as the native writer lays it out.
template <class T>
struct StoredArray
{
    std::vector<UInt8> bytes;
    // The same object as a machine of the other byte order writes it.
    std::vector<UInt8> swappedBytes;
    TypeTree tree;
    size_t count;

    StoredArray()
    {
        ArrayHolder<T> source;
        count = kArrayBytes / sizeof(T);
        source.m_Values.resize(count);
        for (size_t i = 0; i < count; ++i)
            source.m_Values[i] = ValueAt<T>(i);
        MemoryCacher cacher(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(0).InitWrite(cacher, 0);
        writer.Transfer(source, "Base");
        writer.GetCache().End();
        GenerateTypeTreeOfData(source, tree);
        // The count and every float are 4-byte words.
        swappedBytes = bytes;
        for (size_t i = 0; i + 4 <= swappedBytes.size(); i += 4)
            std::reverse(swappedBytes.begin() + i, swappedBytes.begin() + i + 4);
    }

    size_t ArrayBytes() const { return count * sizeof(T); }
};

template <class T>
const StoredArray<T>& Stored()
{
    static const StoredArray<T> s_Stored;
    return s_Stored;
}

// Bytes a second of the memcpy benchmark, kept for the readers' share counter.
double s_MemcpyBytesPerSecond = 0.0;

// Times each pass by hand so a reader's share of memcpy can be worked out at the end; the
// memcpy benchmark runs first and leaves its rate behind.
template <class Pass>
double TimedPasses(benchmark::State& state, size_t bytesPerPass, Pass pass)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
        pass();
        benchmark::ClobberMemory();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * bytesPerPass));
    return seconds > 0.0 ? (double)state.iterations() * (double)bytesPerPass / seconds : 0.0;
}

void ReportShareOfMemcpy(benchmark::State& state, double bytesPerSecond)
{
    if (s_MemcpyBytesPerSecond > 0.0)
        state.counters["of_memcpy"] = bytesPerSecond / s_MemcpyBytesPerSecond;
}

void BM_Memcpy16MiB(benchmark::State& state)
{
    const StoredArray<float>& stored = Stored<float>();
    const UInt8* source = stored.bytes.data() + 4;
    std::vector<UInt8> target(stored.ArrayBytes());
    s_MemcpyBytesPerSecond = TimedPasses(state, target.size(), [&] { std::memcpy(target.data(), source, target.size()); });
}
BENCHMARK(BM_Memcpy16MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

// The target object is kept across iterations, as a reloaded asset keeps its storage: the
// figure is the reading, not the allocation.
template <class T, bool kSwap>
void BM_StreamedRead(benchmark::State& state)
{
    const StoredArray<T>& stored = Stored<T>();
    const std::vector<UInt8>& bytes = kSwap ? stored.swappedBytes : stored.bytes;
    ArrayHolder<T> target;
    target.m_Values.resize(stored.count);
    double rate = TimedPasses(state, stored.ArrayBytes(), [&] {
        MemoryCacherRead cacher(bytes.data(), (int)bytes.size());
        StreamedBinaryRead<kSwap> reader;
        reader.Init(0).InitRead(cacher, 0, (int)bytes.size());
        reader.Transfer(target, "Base");
        reader.GetCache().End();
    });
    if (target.m_Values.size() != stored.count || !(target.m_Values.back() == ValueAt<T>(stored.count - 1)))
        state.SkipWithError("the streamed reader read something else");
    ReportShareOfMemcpy(state, rate);
}
BENCHMARK_TEMPLATE(BM_StreamedRead, float, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StreamedRead, Vector3f, false)->UseManualTime()->Unit(benchmark::kMillisecond);

template <class T>
void BM_SafeRead(benchmark::State& state)
{
    const StoredArray<T>& stored = Stored<T>();
    ArrayHolder<T> target;
    target.m_Values.resize(stored.count);
    double rate = TimedPasses(state, stored.ArrayBytes(), [&] {
        MemoryCacherRead cacher(stored.bytes.data(), (int)stored.bytes.size());
        SafeBinaryRead reader;
        reader.Init(stored.tree, 0, (int)stored.bytes.size(), 0).InitRead(cacher, 0, (int)stored.bytes.size());
        reader.Transfer(target, "Base");
        reader.GetCache().End();
    });
    if (target.m_Values.size() != stored.count || !(target.m_Values.back() == ValueAt<T>(stored.count - 1)))
        state.SkipWithError("the safe reader read something else");
    ReportShareOfMemcpy(state, rate);
}
BENCHMARK_TEMPLATE(BM_SafeRead, float)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SafeRead, Vector3f)->UseManualTime()->Unit(benchmark::kMillisecond);

// A file of the other byte order, for comparison: its values are reversed one by one.
BENCHMARK_TEMPLATE(BM_StreamedRead, float, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StreamedRead, Vector3f, true)->UseManualTime()->Unit(benchmark::kMillisecond);
}
