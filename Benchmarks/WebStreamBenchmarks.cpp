// A streamed web data file of 4 MiB fed to its reader as a download delivers it, 16 KiB at a
// time, against one liblzma decode of the same body into a buffer of its size. The reader's own
// cost (its growing buffer, the calls per chunk, the level and table checks) is the difference.
// Two bodies: noise, which the coder cannot shrink (the file is 4 MiB), and text-like data.
#include "Benchmarks/Support/NoiseBytes.h"
#include "Runtime/Misc/HalvoWebStream.h"
#include "Tools/AssetWriter/WebDataFileWriter.h"

#include <benchmark/benchmark.h>

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
const size_t kBodyBytes = size_t(4) << 20;
const size_t kChunk = size_t(16) << 10;

// Words drawn from a small vocabulary, as level data's names and texts repeat.
std::vector<UInt8> TextBytes(size_t size)
{
    const char* words[] = {"Transform ", "m_LocalPosition ", "GameObject ", "Crate ", "0.5 ", "1 ", "MeshRenderer ", "m_Materials "};
    std::vector<UInt8> bytes;
    UInt32 state = 12345;
    while (bytes.size() < size)
    {
        state = state * 1664525u + 1013904223u;
        const char* word = words[(state >> 24) % 8];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
    }
    bytes.resize(size);
    return bytes;
}

struct WebFile
{
    std::vector<UInt8> file;
    std::vector<UInt8> compressed;
    size_t bodySize;
};

const WebFile& FileOf(int kind)
{
    static WebFile files[2];
    WebFile& web = files[kind];
    if (web.file.empty())
    {
        const std::vector<WebDataPackedFile> packed = {{"CAB-level", kind == 0 ? NoiseBytes(kBodyBytes) : TextBytes(kBodyBytes)}};
        const std::vector<UInt8> body = BuildWebDataBody(packed);
        web.bodySize = body.size();
        web.compressed = CompressLZMAAlone(body, false);
        web.file = BuildWebDataHeader({SInt32(body.size())}, 1);
        web.file.insert(web.file.end(), web.compressed.begin(), web.compressed.end());
    }
    return web;
}

void BM_WebStreamFedIn16KiBChunks(benchmark::State& state)
{
    const WebFile& web = FileOf(int(state.range(0)));
    for (auto _ : state)
    {
        HalvoWebStream* stream = new HalvoWebStream();
        stream->Retain();
        for (size_t received = kChunk;; received = std::min(received + kChunk, web.file.size()))
        {
            received = std::min(received, web.file.size());
            stream->UpdateProgress(web.file.data(), received, received == web.file.size());
            if (received == web.file.size())
                break;
        }
        if (!stream->IsComplete())
            state.SkipWithError("the stream did not complete");
        stream->Release();
    }
    state.counters["file MiB"] = double(web.file.size()) / double(1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(web.bodySize));
}
BENCHMARK(BM_WebStreamFedIn16KiBChunks)->Arg(0)->Arg(1)->ArgName("text")->Unit(benchmark::kMillisecond);

void BM_LiblzmaDecodesTheBodyOnce(benchmark::State& state)
{
    const WebFile& web = FileOf(int(state.range(0)));
    std::vector<UInt8> out(web.bodySize);
    for (auto _ : state)
    {
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("no decoder");
        stream.next_in = web.compressed.data();
        stream.avail_in = web.compressed.size();
        stream.next_out = out.data();
        stream.avail_out = out.size();
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        if (result != LZMA_STREAM_END && result != LZMA_OK)
            state.SkipWithError("decoding failed");
        lzma_end(&stream);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(web.bodySize));
}
BENCHMARK(BM_LiblzmaDecodesTheBodyOnce)->Arg(0)->Arg(1)->ArgName("text")->Unit(benchmark::kMillisecond);
}
