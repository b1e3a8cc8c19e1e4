// Ogg Vorbis files of many shapes, made by the tests' own encoder and page helpers, played by the
// engine and by the reference decoder, oggdec (vorbis-tools): what oggdec plays whole the engine
// plays as long, with no word of damage, and of damaged files it plays at least what oggdec does.
#include "Runtime/Audio/VorbisStream.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace AudioTest;

namespace
{
const int kRate = 44100;

bool HaveOggdec()
{
    return std::system("command -v oggdec >/dev/null 2>&1") == 0;
}

// The seconds of mono sound oggdec decodes from the bytes; below 0 when it refuses them.
double OggdecSeconds(const TemporaryFolder& folder, const std::vector<UInt8>& ogg)
{
    const std::string in = folder.Join("in.ogg");
    const std::string out = folder.Join("out.raw");
    TemporaryFolder::Write(in, std::string(ogg.begin(), ogg.end()));
    const std::string command = "oggdec --quiet --raw --output '" + out + "' '" + in + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return -1.0;
    return double(TemporaryFolder::Contents(out).size()) / 2.0 / kRate;
}

// What the engine makes of the bytes: whether it takes them, the line that names their damage,
// the length a clip gives, and the seconds decoded whole and streamed.
struct EnginePlay
{
    bool taken = false;
    std::string problem;
    float length = 0.0f;
    double decoded = 0.0;
    double streamed = 0.0;
};

EnginePlay PlayInEngine(const std::vector<UInt8>& ogg)
{
    EnginePlay play;
    float played = -1.0f;
    play.taken = VorbisStream::Check(ogg.data(), int(ogg.size()), play.problem, &played);
    if (!play.taken)
        return play;
    int frequency = 0;
    VorbisStream::CalculateLengthAndFrequency(ogg.data(), int(ogg.size()), play.length, frequency);
    // A clip named as damaged gives the sound it plays as its length.
    if (played >= 0.0f)
        play.length = played;
    std::vector<UInt8> pcm;
    int format = 0;
    if (VorbisStream::Decompress(ogg.data(), int(ogg.size()), pcm, format, frequency))
        play.decoded = double(pcm.size()) / 2.0 / kRate;
    VorbisStream stream;
    if (stream.Init(ogg.data(), int(ogg.size())))
    {
        char block[8192];
        size_t bytes = 0;
        for (int read; (read = stream.Read(block, int(sizeof(block)), nullptr)) > 0;)
            bytes += size_t(read);
        play.streamed = double(bytes) / 2.0 / kRate;
    }
    return play;
}

// The most seconds one page of sound of the file spans: how far two decoders may part when one
// of them leaves a page out.
double LongestPageSeconds(const std::vector<UInt8>& ogg)
{
    SInt64 longest = 0;
    SInt64 before = 0;
    for (const OggPage& page : OggPages(ogg))
    {
        if (page.granule <= 0)
            continue;
        longest = std::max(longest, page.granule - before);
        before = page.granule;
    }
    return double(longest) / kRate;
}

std::vector<UInt8> Chain(const std::vector<std::vector<UInt8>>& links)
{
    std::vector<UInt8> chained;
    for (const std::vector<UInt8>& link : links)
        chained.insert(chained.end(), link.begin(), link.end());
    return chained;
}

// Every page of the file given its place in the file as its number, whatever its stream.
std::vector<UInt8> NumberedOnThroughTheFile(const std::vector<UInt8>& ogg)
{
    return WithOggPageNumbers(ogg, [](const OggPage&, size_t index) { return UInt32(index); });
}

std::vector<UInt8> WithNumbersRaised(const std::vector<UInt8>& ogg, UInt32 by, size_t fromPage = 0)
{
    return WithOggPageNumbers(ogg, [=](const OggPage& page, size_t index) { return UInt32(page.number) + (index >= fromPage ? by : 0u); });
}

std::vector<UInt8> WithLastGranule(const std::vector<UInt8>& ogg, SInt64 granule)
{
    return WithOggPageChanged(ogg, OggPages(ogg).size() - 1, [granule](UInt8* page, size_t) { std::memcpy(page + 6, &granule, 8); });
}
}

TEST(OggVorbisReference, EveryShapePlaysAsOggdecPlaysIt)
{
    // The set-up installs it; a run that lacks it must not pass as if it had compared (a skip
    // says nothing in a shard's brief output).
    ASSERT_TRUE(HaveOggdec()) << "oggdec (vorbis-tools) is not installed: run .ci/install-deps";
    TemporaryFolder folder("oggdec");

    // Three seconds in pages of about 300 bytes, and two links to chain after it, each a stream
    // of its own serial number; a video stream and a Skeleton to interleave with it; an Opus link.
    const std::vector<UInt8> tone = EncodeOggVorbis(SineSamples(440.0f, 3.0f, kRate, 0.5f, 1), 1, kRate, 0.4f, 300);
    const std::vector<UInt8> second = WithOggSerial(EncodeOggVorbis(SineSamples(660.0f, 2.0f, kRate, 0.5f, 1), 1, kRate, 0.4f, 500), 0x1234);
    const std::vector<UInt8> third = WithOggSerial(EncodeOggVorbis(SineSamples(880.0f, 2.0f, kRate, 0.5f, 1), 1, kRate, 0.4f, 500), 0x5678);
    const std::vector<OggPage> pages = OggPages(tone);
    ASSERT_GE(pages.size(), 12u);
    const size_t last = pages.size() - 1;
    const size_t middle = pages.size() / 2;
    const int serial = pages[0].serial;
    // The video goes on past the sound's last page.
    std::vector<std::string> frames(40, "a frame");
    frames.insert(frames.begin(), {std::string("\x80theora\3\2\1", 10), std::string("\x81theora", 7), std::string("\x82theora", 7)});
    const std::vector<UInt8> video = OggStreamOfPackets(0x7EEA, frames);
    const std::vector<UInt8> skeleton = OggStreamOfPackets(0x5EED, {std::string("fishead\0\3\0\0\0", 12), std::string("fisbone\0", 8), ""});
    const std::vector<UInt8> opus = OggStreamOfPackets(0x0905, {std::string("OpusHead\1\1", 10), std::string("OpusTags", 8), "a packet"});
    const std::vector<UInt8> withVideo = MultiplexedOgg({video, tone});
    const std::vector<OggPage> videoPages = OggPages(withVideo);
    // A video page straight after a Vorbis page: the two change places.
    size_t acrossStreams = 2;
    while (acrossStreams + 1 < videoPages.size()
        && !(videoPages[acrossStreams].serial == serial && videoPages[acrossStreams + 1].serial == 0x7EEA))
        ++acrossStreams;
    ASSERT_LT(acrossStreams + 1, videoPages.size());
    // A video page among the Vorbis headers, and one among the pages of sound.
    size_t videoHeader = 3;
    while (videoPages[videoHeader].serial != 0x7EEA)
        ++videoHeader;
    size_t videoPage = 9;
    while (videoPages[videoPage].serial != 0x7EEA)
        ++videoPage;
    const auto captureDamaged = [](UInt8* page, size_t) { page[1] = '='; };
    std::vector<UInt8> bytesPutIn = tone;
    bytesPutIn.insert(bytesPutIn.begin() + std::ptrdiff_t((pages[middle].begin + pages[middle].end) / 2), 150, 0);

    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
        // Whole, it plays as long as oggdec's sound, with no line; damaged, at least as long,
        // named (or not, where the damage is another stream's alone).
        bool whole;
        bool named;
        // What the line says, when that is checked: where numbers jump past pages lost, about the
        // pages the sound lost fills.
        const char* says = nullptr;
    } files[] = {
        {"whole", tone, true, false},
        {"numbered from 1000", WithNumbersRaised(tone, 1000), true, false},
        {"numbers wrapping past 0xFFFFFFFF", WithNumbersRaised(tone, 0xFFFFFFFCu), true, false},
        {"numbers jumping from the fifth page", WithNumbersRaised(tone, 0x7FFFFFF0u, 4), true, false},
        {"end page one place early", WithOggPagesSwapped(tone, last - 1), true, false},
        {"two pages swapped", WithOggPagesSwapped(tone, middle), true, false},
        {"end page twice", Chain({tone, std::vector<UInt8>(tone.begin() + std::ptrdiff_t(pages[last].begin), tone.end())}), true, false},
        {"one segment a page", OggPagedBySegments(tone, 1), true, false},
        {"three segments a page", OggPagedBySegments(tone, 3), true, false},
        {"last position 2^62", WithLastGranule(tone, SInt64(1) << 62), true, false},
        {"chained", Chain({tone, second, third}), true, false},
        {"chained, numbers running on", NumberedOnThroughTheFile(Chain({tone, second, third})), true, false},
        {"chained, each from 1000", WithNumbersRaised(Chain({tone, second, third}), 1000), true, false},
        {"chained under one serial", Chain({tone, WithOggSerial(second, serial), WithOggSerial(third, serial)}), true, false},
        {"chained under running serials", Chain({tone, WithOggSerial(second, serial + 1), WithOggSerial(third, serial + 2)}), true, false},
        {"chained, one segment a page", OggPagedBySegments(Chain({tone, second}), 1), true, false},
        {"beside a video", withVideo, true, false},
        {"behind a Skeleton", MultiplexedOgg({skeleton, tone}), true, false},
        {"beside a video, pages of the two swapped", WithOggPagesSwapped(withVideo, acrossStreams), true, false},
        {"a video page's capture damaged", WithOggPageChanged(withVideo, videoPage, captureDamaged, false), true, false},
        {"a video header page's capture damaged", WithOggPageChanged(withVideo, videoHeader, captureDamaged, false), true, false},
        // oggdec refuses this: the video's pages after the sound read as a link of their own.
        {"the video's first page damaged", WithOggPageDamaged(withVideo, 0), false, false},
        {"a page lost", WithoutOggPages(tone, {middle}), false, true},
        {"a page damaged", WithOggPageDamaged(tone, middle), false, true},
        {"bytes put in", bytesPutIn, false, true},
        {"cut short", std::vector<UInt8>(tone.begin(), tone.begin() + std::ptrdiff_t(tone.size() * 5 / 6)), false, true},
        {"end page lost", WithoutOggPages(tone, {last}), false, true},
        {"an Opus link between", Chain({tone, opus, third}), false, true},
        {"pages lost, numbers jumping", WithNumbersRaised(WithoutOggPages(tone, {middle, middle + 1}), 1000, middle), false, true,
            "from which about 2 pages are lost"},
    };
    const double page = LongestPageSeconds(tone);
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        const double reference = OggdecSeconds(folder, file.bytes);
        const EnginePlay play = PlayInEngine(file.bytes);
        ASSERT_TRUE(play.taken) << play.problem;
        EXPECT_EQ(!play.problem.empty(), file.named) << play.problem;
        if (file.says != nullptr)
        {
            EXPECT_NE(play.problem.find(file.says), std::string::npos) << play.problem;
        }
        EXPECT_NEAR(play.length, play.decoded, 1e-3);
        EXPECT_EQ(play.streamed, play.decoded);
        if (file.whole)
        {
            ASSERT_GE(reference, 0.0) << "oggdec refuses it";
            EXPECT_NEAR(play.decoded, reference, page) << "oggdec plays " << reference << " s";
        }
        else if (reference >= 0.0)
        {
            EXPECT_GE(play.decoded, reference - page) << "oggdec plays " << reference << " s";
        }
        EXPECT_GT(play.decoded, 2.0);
    }
}

// Looped, a clip comes back to its first sample: its time, read as the sound plays, never passes
// its length, and each pass plays the same sound, whatever its pages' sample positions claim and
// however its packets span pages.
TEST(OggVorbisReference, ALoopedStreamReadsItsLengthAndPlaysTheSameSoundEachPass)
{
    const std::vector<UInt8> tone = EncodeOggVorbis(SineSamples(440.0f, 3.0f, kRate, 0.5f, 1), 1, kRate, 0.4f, 500);
    const std::vector<SInt16> whole = DecodedOgg(tone);
    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
    } files[] = {
        {"last position 2^62", WithLastGranule(tone, SInt64(1) << 62)},
        {"one segment a page", OggPagedBySegments(tone, 1)},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        // The sound of the whole file, save that a last position too far on leaves the end of the
        // last block, which it would have cut, in the sound.
        const std::vector<SInt16> pass = DecodedOgg(file.bytes);
        ASSERT_GE(pass.size(), whole.size());
        EXPECT_LE(pass.size(), whole.size() + 1024);
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), pass.begin()));
        float length = 0.0f;
        int frequency = 0;
        ASSERT_TRUE(VorbisStream::CalculateLengthAndFrequency(file.bytes.data(), int(file.bytes.size()), length, frequency));
        EXPECT_NEAR(length, float(pass.size()) / kRate, 1e-4f);
        VorbisStream stream;
        ASSERT_TRUE(stream.Init(file.bytes.data(), int(file.bytes.size())));
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            std::vector<SInt16> heard;
            SInt16 block[4096];
            for (int read; (read = stream.Read(reinterpret_cast<char*>(block), int(sizeof(block)), nullptr)) > 0;)
            {
                heard.insert(heard.end(), block, block + read / 2);
                EXPECT_LE(stream.GetTimePosition(), double(length) + 1e-6);
            }
            EXPECT_TRUE(heard == pass) << heard.size() << " samples where a whole decode gives " << pass.size();
            EXPECT_NEAR(stream.GetTimePosition(), length, 1e-3);
            if (round == 0)
                stream.Rewind();
            else
                stream.SetTimePosition(0.0);
            EXPECT_EQ(stream.GetTimePosition(), 0.0);
        }
    }
}
