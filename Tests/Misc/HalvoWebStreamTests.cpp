// The streamed web data file: its header parsed from any prefix, its body decompressed as it
// arrives in chunks of every size, its levels and table growing in order, and the files that lie.
#include "Runtime/Misc/HalvoWebStream.h"
#include "Tools/AssetWriter/WebDataFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<UInt8> Bytes(const std::string& text)
{
    return std::vector<UInt8>(text.begin(), text.end());
}

// Three packed files of different sizes; the second compresses poorly, so that it spans many
// decoder steps.
std::vector<WebDataPackedFile> ThreeFiles()
{
    std::vector<UInt8> noisy(3000);
    UInt32 state = 12345;
    for (UInt8& byte : noisy)
    {
        state = state * 1103515245u + 12345u;
        byte = UInt8(state >> 16);
    }
    return {{"CAB-first", Bytes("the first level's file")}, {"CAB-second", noisy}, {"third/file", Bytes(std::string(500, 'z'))}};
}

void PutBigEndian(std::vector<UInt8>& bytes, size_t at, SInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = UInt8(UInt32(value) >> (24 - 8 * i));
}

// A stream with its own reference, released at the end of the test.
struct StreamHandle
{
    StreamHandle() : stream(new HalvoWebStream()) { stream->Retain(); }
    ~StreamHandle() { stream->Release(); }
    HalvoWebStream* operator->() const { return stream; }
    HalvoWebStream* stream;
};

// Feeds the file as a download would: every call gets all bytes so far, in a fresh buffer, so
// that nothing may keep pointing into an earlier one.
void FeedInChunks(HalvoWebStream& stream, const std::vector<UInt8>& file, size_t chunk, const std::function<void(size_t)>& after = nullptr)
{
    for (size_t received = std::min(chunk, file.size());; received = std::min(received + chunk, file.size()))
    {
        const bool final = received == file.size();
        std::vector<UInt8> soFar(file.begin(), file.begin() + long(received));
        stream.UpdateProgress(soFar.data(), soFar.size(), final);
        if (after)
            after(received);
        if (final)
            break;
    }
}

std::map<std::string, std::string> TableOf(const HalvoWebStream& stream)
{
    std::map<std::string, std::string> table;
    if (const DecompressedDataFile* files = stream.GetCompressedFile())
        for (const auto& entry : files->GetFiles())
            table[entry.first] = std::string(reinterpret_cast<const char*>(entry.second.data), size_t(entry.second.size));
    return table;
}

std::map<std::string, std::string> Expected(const std::vector<WebDataPackedFile>& files, size_t count)
{
    std::map<std::string, std::string> table;
    for (size_t i = 0; i < count; ++i)
        table[files[i].name] = std::string(files[i].bytes.begin(), files[i].bytes.end());
    return table;
}
} // namespace

TEST(WebStreamHeader, EveryPrefixOfAValidHeaderWaitsUntilTheLastByte)
{
    const std::vector<UInt8> file = BuildWebDataFile(ThreeFiles(), {{1, 2, 3}, 1});
    ASSERT_FALSE(file.empty());
    HalvoWebStreamHeader probe;
    ASSERT_EQ(ParseStreamHeader(probe, file.data(), file.data() + file.size()), 0);
    const size_t headerSize = size_t(probe.dataOffset);
    EXPECT_EQ(probe.levelsRequired, 1);
    ASSERT_EQ(probe.levels.size(), 3u);
    EXPECT_EQ(probe.playerVersion, "1.0.1f3");

    // Each prefix on a fresh header, and the same prefixes one after another on one header that
    // resumes where it stopped.
    HalvoWebStreamHeader resumed;
    for (size_t length = 0; length <= headerSize; ++length)
    {
        HalvoWebStreamHeader fresh;
        const int expected = length < headerSize ? 1 : 0;
        EXPECT_EQ(ParseStreamHeader(fresh, file.data(), file.data() + length), expected) << length;
        EXPECT_EQ(ParseStreamHeader(resumed, file.data(), file.data() + length), expected) << length;
    }
    EXPECT_TRUE(resumed.parsed);
    EXPECT_EQ(resumed.levels.size(), 3u);
    EXPECT_EQ(resumed.levels[2].levelEnd, probe.levels[2].levelEnd);
    // A header asked again with fewer bytes starts over rather than trusting what it read.
    EXPECT_EQ(ParseStreamHeader(resumed, file.data(), file.data() + 5), 1);
}

TEST(WebStreamHeader, InvalidHeadersAreRefusedOnceTheFaultyFieldHasArrived)
{
    const std::vector<UInt8> valid = BuildWebDataHeader({100, 200}, 1);
    // Field offsets: the signature (9), the version (4), two texts of 8, the size (4), then the
    // data offset, the levels required, the level count and the pairs.
    const size_t dataOffsetAt = 9 + 4 + 8 + 8 + 4;
    const size_t requiredAt = dataOffsetAt + 4;
    const size_t countAt = requiredAt + 4;
    const size_t pairsAt = countAt + 4;
    const struct
    {
        const char* what;
        size_t at;
        SInt32 value;
        // The first prefix length that answers 2.
        size_t decidedAt;
    } cases[] = {
        {"negative data offset", dataOffsetAt, -8, countAt + 4},
        {"negative levels required", requiredAt, -1, countAt + 4},
        {"fewer levels than required", requiredAt, 3, countAt + 4},
        {"negative first value", pairsAt + 8, -1, pairsAt + 16},
        {"negative level end", pairsAt + 4, -5, pairsAt + 8},
    };
    for (const auto& c : cases)
    {
        std::vector<UInt8> header = valid;
        PutBigEndian(header, c.at, c.value);
        for (size_t length = 0; length <= header.size(); ++length)
        {
            HalvoWebStreamHeader parsed;
            EXPECT_EQ(ParseStreamHeader(parsed, header.data(), header.data() + length), length < c.decidedAt ? 1 : 2)
                << c.what << " at " << length;
        }
    }

    // Another signature is only known to be one when its text has ended.
    std::vector<UInt8> other = valid;
    other[0] = 'X';
    for (size_t length = 0; length <= other.size(); ++length)
    {
        HalvoWebStreamHeader parsed;
        EXPECT_EQ(ParseStreamHeader(parsed, other.data(), other.data() + length), length < 9 ? 1 : 2) << length;
    }
    // Text with no zero byte at all never decides; the parse only reads the new bytes each time.
    const std::vector<UInt8> page = Bytes(std::string(4096, '<'));
    HalvoWebStreamHeader parsed;
    for (size_t length = 0; length <= page.size(); length += 512)
        EXPECT_EQ(ParseStreamHeader(parsed, page.data(), page.data() + length), 1);
    EXPECT_EQ(parsed.scannedTo, page.size());
}

TEST(WebStream, ChunksOfEverySizeCompleteTheLevelsInOrder)
{
    const std::vector<WebDataPackedFile> files = ThreeFiles();
    const std::vector<SInt32> ends = WebDataFileEnds(files);
    for (bool unknownSize : {false, true})
    {
        const std::vector<UInt8> file = BuildWebDataFile(files, {{1, 2, 3}, -1, unknownSize});
        ASSERT_FALSE(file.empty());
        std::vector<size_t> chunks;
        for (size_t chunk = 1; chunk <= 64; ++chunk)
            chunks.push_back(chunk);
        for (size_t chunk : {100, 333, 1000, 4096, 100000})
            chunks.push_back(chunk);
        for (size_t chunk : chunks)
        {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << (unknownSize ? ", size left open" : ""));
            StreamHandle stream;
            int levelsSeen = 0;
            FeedInChunks(*stream.stream, file, chunk, [&](size_t) {
                const int done = stream->GetLevelsDone();
                ASSERT_GE(done, levelsSeen);
                // A level is done exactly when its files are out, and then its files are listed.
                const DecompressedDataFile* table = stream->GetCompressedFile();
                const size_t total = table != nullptr ? static_cast<const DecompressedLZMAFile*>(table)->GetTotal() : 0;
                for (int level = 0; level < done; ++level)
                    ASSERT_GE(total, size_t(ends[size_t(level)]));
                ASSERT_EQ(TableOf(*stream.stream).size() >= size_t(done), true);
                EXPECT_EQ(stream->IsComplete(), done == 3);
                levelsSeen = done;
            });
            EXPECT_EQ(stream->GetError(), nullptr);
            EXPECT_EQ(stream->GetLevelsDone(), 3);
            EXPECT_TRUE(stream->IsComplete());
            EXPECT_EQ(TableOf(*stream.stream), Expected(files, 3));
        }
    }
}

TEST(WebStream, AStreamNeedingOneLevelOfThreeCompletesWithTheFirst)
{
    const std::vector<WebDataPackedFile> files = ThreeFiles();
    const std::vector<UInt8> file = BuildWebDataFile(files, {{1, 2, 3}, 1});
    StreamHandle stream;
    bool completeEarly = false;
    FeedInChunks(*stream.stream, file, 64, [&](size_t received) {
        if (stream->IsComplete() && received < file.size())
        {
            completeEarly = true;
            EXPECT_GE(stream->GetLevelsDone(), 1);
        }
        // The files come out in order: a later one is never listed before an earlier one.
        const std::map<std::string, std::string> table = TableOf(*stream.stream);
        if (table.count("CAB-second") != 0)
        {
            EXPECT_EQ(table.count("CAB-first"), 1u);
        }
        if (table.count("third/file") != 0)
        {
            EXPECT_EQ(table.count("CAB-second"), 1u);
        }
    });
    EXPECT_TRUE(completeEarly);
    EXPECT_EQ(stream->GetLevelsDone(), 3);
    EXPECT_EQ(TableOf(*stream.stream), Expected(files, 3));
}

TEST(WebStream, FilesAppearInTheTableOnceTheirBytesAreOut)
{
    const std::vector<WebDataPackedFile> files = ThreeFiles();
    const std::vector<UInt8> file = BuildWebDataFile(files, {{1, 3}, 1});
    const std::vector<SInt32> ends = WebDataFileEnds(files);
    StreamHandle stream;
    FeedInChunks(*stream.stream, file, 16, [&](size_t) {
        const DecompressedDataFile* table = stream->GetCompressedFile();
        if (table == nullptr)
            return;
        const size_t total = static_cast<const DecompressedLZMAFile*>(table)->GetTotal();
        // The table is read again only as levels complete, so it may lag, but never lists a file
        // whose bytes are not all there.
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (table->GetFiles().count(files[i].name) != 0)
            {
                EXPECT_GE(total, size_t(ends[i])) << files[i].name;
            }
        }
    });
    EXPECT_EQ(TableOf(*stream.stream), Expected(files, 3));
}

TEST(WebStream, ABodyOfTwelveBytesOrFewerWaitsWithoutAnError)
{
    const std::vector<UInt8> file = BuildWebDataFile(ThreeFiles());
    HalvoWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, file.data(), file.data() + file.size()), 0);
    const size_t bodyAt = size_t(header.dataOffset);
    StreamHandle stream;
    for (size_t body = 0; body <= 12; ++body)
    {
        stream->UpdateProgress(file.data(), bodyAt + body, false);
        EXPECT_EQ(stream->GetError(), nullptr) << body;
        EXPECT_EQ(stream->GetCompressedFile(), nullptr) << body;
    }
    stream->UpdateProgress(file.data(), file.size(), true);
    EXPECT_EQ(stream->GetError(), nullptr);
    EXPECT_TRUE(stream->IsComplete());
}

TEST(WebStream, BadHeadersAndBodiesReportAnInvalidFile)
{
    const std::vector<UInt8> valid = BuildWebDataFile(ThreeFiles());
    HalvoWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, valid.data(), valid.data() + valid.size()), 0);
    const size_t bodyAt = size_t(header.dataOffset);
    const struct
    {
        const char* what;
        std::function<void(std::vector<UInt8>&)> damage;
        const char* error;
    } cases[] = {
        {"another signature", [](std::vector<UInt8>& f) { f[2] = 'x'; }, kHalvoWebErrInvalid},
        {"coder properties out of range", [&](std::vector<UInt8>& f) { f[bodyAt] = 0xff; }, kHalvoWebErrInvalid},
        // The range coder's first byte is always zero.
        {"a damaged first byte of the body", [&](std::vector<UInt8>& f) { f[bodyAt + 13] = 0x80; }, kHalvoWebErrInvalid},
        {"a body cut short", [](std::vector<UInt8>& f) { f.resize(f.size() - 40); }, kHalvoWebErrInvalid},
        {"a stated size beyond the limit", [&](std::vector<UInt8>& f) { f[bodyAt + 5 + 3] = 0x20; }, kHalvoWebErrMemory},
    };
    for (const auto& c : cases)
    {
        std::vector<UInt8> file = valid;
        c.damage(file);
        StreamHandle stream;
        testing::internal::CaptureStdout();
        stream->UpdateProgress(file.data(), file.size(), true);
        const std::string console = testing::internal::GetCapturedStdout();
        ASSERT_NE(stream->GetError(), nullptr) << c.what;
        EXPECT_STREQ(stream->GetError(), c.error) << c.what;
        EXPECT_FALSE(stream->IsComplete()) << c.what;
        if (c.error == kHalvoWebErrMemory)
        {
            EXPECT_NE(console.find("Could not allocate decompress buffer (size "), std::string::npos) << console;
        }
        // An error ends all further updates.
        stream->UpdateProgress(valid.data(), valid.size(), true);
        EXPECT_STREQ(stream->GetError(), c.error) << c.what;
    }
}

// The size field is eight bytes, of which only the low four count: whatever the high four hold,
// a file loads when its low four give its size and is refused when they give more than a body
// may take. All eight set leaves the size open.
TEST(WebStream, OnlyTheLowFourBytesOfTheSizeFieldCount)
{
    const std::vector<WebDataPackedFile> files = ThreeFiles();
    const std::vector<UInt8> valid = BuildWebDataFile(files);
    HalvoWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, valid.data(), valid.data() + valid.size()), 0);
    const size_t sizeAt = size_t(header.dataOffset) + 5;
    auto fill = [&](size_t from, size_t to, UInt8 value) {
        return [=](std::vector<UInt8>& f) { std::fill(f.begin() + long(sizeAt + from), f.begin() + long(sizeAt + to), value); };
    };
    const struct
    {
        const char* what;
        std::function<void(std::vector<UInt8>&)> change;
        // Null when the file loads whole.
        const char* error;
        const char* console;
    } cases[] = {
        {"the high four bytes set", fill(4, 8, 0xFF), nullptr, nullptr},
        {"one high byte set", fill(5, 6, 0x01), nullptr, nullptr},
        {"all eight set: the size left open", fill(0, 8, 0xFF), nullptr, nullptr},
        {"the low four too large", [&](std::vector<UInt8>& f) { f[sizeAt + 3] = 0x7F; f[sizeAt + 2] = f[sizeAt + 1] = f[sizeAt] = 0xFF; },
            kHalvoWebErrMemory, "Could not allocate decompress buffer (size 2147483647)\n"},
        {"the low four too large, the high four set", [&](std::vector<UInt8>& f) { fill(4, 8, 0xFF)(f); f[sizeAt + 3] = 0x40; },
            kHalvoWebErrMemory, "Could not allocate decompress buffer (size "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<UInt8> file = valid;
        c.change(file);
        StreamHandle stream;
        testing::internal::CaptureStdout();
        FeedInChunks(*stream.stream, file, 97);
        const std::string console = testing::internal::GetCapturedStdout();
        if (c.error == nullptr)
        {
            EXPECT_EQ(stream->GetError(), nullptr) << console;
            EXPECT_TRUE(stream->IsComplete());
            EXPECT_EQ(TableOf(*stream.stream), Expected(files, files.size()));
        }
        else
        {
            EXPECT_STREQ(stream->GetError(), c.error);
            EXPECT_NE(console.find(c.console), std::string::npos) << console;
        }
    }
}

TEST(WebStream, TableEntriesOutsideTheBodyAreLeftOut)
{
    // A table whose entries point before the body, past its end, or have negative sizes; only
    // the honest one is listed.
    std::vector<UInt8> body;
    auto put = [&body](SInt32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            body.push_back(UInt8(UInt32(value) >> shift));
    };
    auto name = [&body](const char* text) { body.insert(body.end(), text, text + std::strlen(text) + 1); };
    put(5);
    name("before");
    put(-16);
    put(20);
    name("wrapping");
    put(0x7ffffff0);
    put(0x7ffffff0);
    name("negative size");
    put(0);
    put(-4);
    name("past the end");
    put(0);
    put(10000);
    name("honest");
    put(0);
    put(4);
    const std::vector<UInt8> compressed = CompressLZMAAlone(body, false);
    std::vector<UInt8> file = BuildWebDataHeader({SInt32(body.size())}, 1);
    file.insert(file.end(), compressed.begin(), compressed.end());
    StreamHandle stream;
    stream->UpdateProgress(file.data(), file.size(), true);
    EXPECT_EQ(stream->GetError(), nullptr);
    ASSERT_TRUE(stream->IsComplete());
    const std::map<std::string, std::string> table = TableOf(*stream.stream);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->first, "honest");
    EXPECT_EQ(table.begin()->second, std::string(body.begin(), body.begin() + 4));
}

TEST(WebStream, TheLastReleaseFreesTheStream)
{
    const int before = HalvoWebStream::GetLiveCount();
    HalvoWebStream* stream = new HalvoWebStream();
    stream->Retain();
    stream->Retain();
    stream->Release();
    EXPECT_EQ(HalvoWebStream::GetLiveCount(), before + 1);
    stream->Release();
    EXPECT_EQ(HalvoWebStream::GetLiveCount(), before);
}
