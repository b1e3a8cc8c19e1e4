/*
 * Drives the web stream reader and asset bundle mounting with arbitrary bytes. One target grows a
 * download step by step, checks the stream after each step and compares a header parse resumed
 * across steps with one made in a single go. The other hands the stream its whole input, loads
 * what the mounted bundle holds and then takes it apart, objects before file streams and the web
 * stream last. The seeds are built by the web data writer from sample bundle files.
 */
#include "Tests/Misc/Support/WebStreamFuzzTarget.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/HalvoWebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Misc/Support/BundleTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tools/AssetWriter/WebDataFileWriter.h"

#include <algorithm>
#include <memory>

namespace
{
// Called after each step of a download, so these rules have to hold for a half-received stream as
// well as a finished one.
void CheckStream(const HalvoWebStream& stream)
{
    const HalvoWebStreamHeader& header = stream.GetHeader();
    FuzzCheckAt(stream.GetLevelsDone() <= int(header.levels.size()), "web_stream", "levels done within the header's count");
    FuzzCheckAt(!stream.IsComplete() || stream.GetLevelsDone() >= header.levelsRequired, "web_stream", "complete only with the levels");
    const DecompressedLZMAFile* file = static_cast<const DecompressedLZMAFile*>(stream.GetCompressedFile());
    if (file == nullptr)
        return;
    for (const auto& entry : file->GetFiles())
    {
        const UInt8* begin = file->GetOutput();
        // Size is tested for a negative value first; an empty file may sit right at the end of the
        // body.
        FuzzCheckAt(entry.second.size >= 0 && entry.second.data >= begin && entry.second.data + entry.second.size <= begin + file->GetTotal(),
            "web_stream", "files within the decompressed body");
    }
}
}

namespace WebStreamFuzz
{
void FeedWebStreamInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    // Gives 1 to 4096, never 0, which would keep the loop below from advancing. Bytes 00 10 make
    // 4096, whose remainder 0 gives a chunk of 1; ff 0f make 4095 and give 4096.
    const size_t chunk = 1 + ((size_t(data[0]) | size_t(data[1]) << 8) % 4096);
    const uint8_t* file = data + 2;
    const size_t length = size - 2;

    HalvoWebStreamHeader whole;
    const int wholeResult = ParseStreamHeader(whole, file, file + length);
    FuzzCheckAt(wholeResult >= 0 && wholeResult <= 2, "web_stream", "the header's answer is 0, 1 or 2");

    HalvoWebStream* stream = new HalvoWebStream();
    stream->Retain();
    HalvoWebStreamHeader resumed;
    int resumedResult = 1;
    // With a chunk of 1000 and a length of 2500 the steps are 1000, 2000 and 2500. A length of 0
    // still makes one pass, marked as the last.
    for (size_t received = std::min(chunk, length);; received = std::min(received + chunk, length))
    {
        // Each call gets everything so far in a buffer of its own, as a download's grows.
        std::vector<uint8_t> soFar(file, file + received);
        // 1 is the one answer that asks for more bytes; after 0 or 2 the parse is settled and is
        // not called again. The same header object is passed each time, so parsing picks up from
        // what it already holds.
        if (resumedResult == 1)
            resumedResult = ParseStreamHeader(resumed, soFar.data(), soFar.data() + soFar.size());
        stream->UpdateProgress(soFar.data(), soFar.size(), received == length);
        CheckStream(*stream);
        if (received == length)
            break;
    }
    FuzzCheckAt(resumedResult == wholeResult, "web_stream", "a resumed parse answers as a whole one");
    stream->Release();
}

void MountAssetBundleInput(const uint8_t* data, size_t size)
{
    EnsureEngineClassesRegistered();
    std::unique_ptr<PathNamePersistentManager> manager;
    // A manager that already exists is used as it is. One made here is declared before the mark,
    // so it is destroyed after it on return.
    if (GetPersistentManagerPtr() == nullptr)
        manager.reset(new PathNamePersistentManager(0, 2));
    BundleTest::ObjectMark mark;
    HalvoWebStream* stream = new HalvoWebStream();
    stream->Retain();
    stream->UpdateProgress(data, size, true);
    if (stream->GetError() == nullptr && stream->GetCompressedFile() != nullptr)
    {
        if (AssetBundle* bundle = LoadAssetBundleFromWebStream(*stream))
        {
            for (AssetBundle::AssetMap::const_iterator it = bundle->GetAll().first; it != bundle->GetAll().second; ++it)
                InstanceIDToObjectLoading(it->second.asset.GetInstanceID());
            InstanceIDToObjectLoading(bundle->GetMainAsset().asset.GetInstanceID());
            PersistentManager& persistent = GetPersistentManager();
            // The loops above load only what the bundle lists by name; this one reaches the
            // remaining objects through the file IDs in each mounted file.
            for (const std::string& path : bundle->GetFilePaths())
            {
                std::vector<SInt32> fileIDs;
                persistent.GetAllFileIDs(path, fileIDs);
                for (SInt32 fileID : fileIDs)
                    InstanceIDToObjectLoading(persistent.GetInstanceIDFromPathAndFileID(path, fileID));
            }
            // Copied while the bundle can still be read, because destroying the new objects comes
            // before the paths are used.
            const std::vector<std::string> paths = bundle->GetFilePaths();
            mark.DestroyNewObjects();
            for (const std::string& path : paths)
                persistent.UnloadStream(path);
        }
    }
    // Also covers input that failed to mount. The stream is released only after this, so it
    // outlives the objects loaded from it.
    mark.DestroyNewObjects();
    stream->Release();
}

std::vector<std::vector<uint8_t>> WebStreamSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    const std::vector<WebDataPackedFile> files = BundleTest::SampleBundleFiles();
    seeds.push_back(BuildWebDataFile(files));
    WebDataFileOptions levels;
    // Two levels with only the first required, so the stream can count as complete before all its
    // levels are done.
    levels.levelFileCounts = {1, 2};
    levels.levelsRequired = 1;
    levels.unknownSize = true;
    levels.preset = 1;
    seeds.push_back(BuildWebDataFile(files, levels));
    seeds.push_back(BuildWebDataFile({{"empty", {}}}));
    return seeds;
}
}
