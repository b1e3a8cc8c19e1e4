// Ogg Vorbis files of many shapes, made by the tests' own encoder and page helpers, played by the
// engine and by the reference decoder, oggdec (vorbis-tools): what oggdec plays whole the engine
// plays sample for sample, with no word of damage; of a damaged file it plays at least what oggdec
// does, and every whole page: what oggdec plays of those pages alone.
#include "Runtime/Audio/ClipLoading.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/StandInRequest.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace AudioTest;

namespace
{
const int kRate = 44100;

bool HaveOggdec()
{
    return std::system("command -v oggdec >/dev/null 2>&1") == 0;
}

// The samples oggdec decodes from the bytes, interleaved; false when it refuses them.
bool OggdecSamples(const TemporaryFolder& folder, const std::vector<UInt8>& ogg, std::vector<SInt16>& samples)
{
    const std::string in = folder.Join("in.ogg");
    const std::string out = folder.Join("out.raw");
    TemporaryFolder::Write(in, std::string(ogg.begin(), ogg.end()));
    std::remove(out.c_str());
    const std::string command = "oggdec --quiet --raw --output '" + out + "' '" + in + "' >/dev/null 2>&1";
    samples.clear();
    if (std::system(command.c_str()) != 0)
        return false;
    const std::string raw = TemporaryFolder::Contents(out);
    samples.resize(raw.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return true;
}

// What the engine makes of the bytes: whether it takes them, the line that names their damage,
// the length a clip gives, and the samples decoded whole and streamed.
struct EnginePlay
{
    bool taken = false;
    std::string problem;
    float length = 0.0f;
    std::vector<SInt16> decoded;
    std::vector<SInt16> streamed;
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
    play.decoded = DecodedOgg(ogg);
    VorbisStream stream;
    if (stream.Init(ogg.data(), int(ogg.size())))
    {
        SInt16 block[4096];
        for (int read; (read = stream.Read(reinterpret_cast<char*>(block), int(sizeof(block)), nullptr)) > 0;)
            play.streamed.insert(play.streamed.end(), block, block + read / 2);
    }
    return play;
}

// Where two runs of samples first part, or their common length when one ends first.
size_t FirstDifference(const std::vector<SInt16>& a, const std::vector<SInt16>& b)
{
    return size_t(std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(std::min(a.size(), b.size())), b.begin()).first - a.begin());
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
    // Stray bytes between two pages that hold a page header claiming more bytes than the file
    // has left.
    std::vector<UInt8> strayHeader = tone;
    std::vector<UInt8> stray(304, 0x11);
    const UInt8 header[] = {'O', 'g', 'g', 'S', 0, 0};
    std::memcpy(stray.data() + 20, header, sizeof(header));
    stray[20 + 26] = 255;
    strayHeader.insert(strayHeader.begin() + std::ptrdiff_t(pages[middle].begin), stray.begin(), stray.end());
    // A header near the end whose segment count, damaged, claims more bytes than are left.
    const size_t nearEnd = pages.size() - 4;
    const auto moreSegments = [](UInt8* page, size_t) { page[26] ^= 0x40; };
    const size_t cutAt = tone.size() * 5 / 6;
    size_t cutPage = 0;
    while (pages[cutPage].end <= cutAt)
        ++cutPage;

    struct Shape
    {
        std::string name;
        std::vector<UInt8> bytes;
        // Whole, it plays as oggdec plays it, with no line; damaged, it is named (or not, where
        // the damage is another stream's alone).
        bool whole;
        bool named;
        // What the line says, when that is checked: where numbers jump past pages lost, about the
        // pages the sound lost fills.
        const char* says = nullptr;
        // It plays as oggdec plays these bytes, when they are given: the same sound with its pages
        // in order, or, damaged, its whole pages alone.
        std::vector<UInt8> sound = {};
    };
    std::vector<Shape> files = {
        {"whole", tone, true, false},
        {"numbered from 1000", WithNumbersRaised(tone, 1000), true, false},
        {"numbers wrapping past 0xFFFFFFFF", WithNumbersRaised(tone, 0xFFFFFFFCu), true, false},
        {"numbers jumping from the fifth page", WithNumbersRaised(tone, 0x7FFFFFF0u, 4), true, false},
        {"end page one place early", WithOggPagesSwapped(tone, last - 1), true, false, nullptr, tone},
        {"two pages swapped", WithOggPagesSwapped(tone, middle), true, false, nullptr, tone},
        {"end page twice", Chain({tone, std::vector<UInt8>(tone.begin() + std::ptrdiff_t(pages[last].begin), tone.end())}), true, false,
            nullptr, tone},
        {"one segment a page", OggPagedBySegments(tone, 1), true, false},
        {"three segments a page", OggPagedBySegments(tone, 3), true, false},
        {"last position 2^62", WithLastGranule(tone, SInt64(1) << 62), true, false},
        {"chained", Chain({tone, second, third}), true, false},
        {"chained, numbers running on", NumberedOnThroughTheFile(Chain({tone, second, third})), true, false},
        {"chained, each from 1000", WithNumbersRaised(Chain({tone, second, third}), 1000), true, false},
        {"chained under one serial", Chain({tone, WithOggSerial(second, serial), WithOggSerial(third, serial)}), true, false, nullptr,
            Chain({tone, second, third})},
        {"chained under running serials", Chain({tone, WithOggSerial(second, serial + 1), WithOggSerial(third, serial + 2)}), true, false},
        {"chained, one segment a page", OggPagedBySegments(Chain({tone, second}), 1), true, false},
        {"beside a video", withVideo, true, false},
        {"behind a Skeleton", MultiplexedOgg({skeleton, tone}), true, false},
        {"beside a video, pages of the two swapped", WithOggPagesSwapped(withVideo, acrossStreams), true, false},
        {"a video page's capture damaged", WithOggPageChanged(withVideo, videoPage, captureDamaged, false), true, false},
        {"a video header page's capture damaged", WithOggPageChanged(withVideo, videoHeader, captureDamaged, false), true, false},
        // oggdec refuses this: the video's pages after the sound read as a link of their own.
        {"the video's first page damaged", WithOggPageDamaged(withVideo, 0), false, false, nullptr, tone},
        {"a page lost", WithoutOggPages(tone, {middle}), false, true},
        {"a page damaged", WithOggPageDamaged(tone, middle), false, true, nullptr, WithoutOggPages(tone, {middle})},
        {"bytes put in", bytesPutIn, false, true, "1 page of its sound is lost", WithoutOggPages(tone, {middle})},
        {"stray bytes holding a page header", strayHeader, false, true, "(304 bytes belong to no whole page)", tone},
        {"a header near the end claiming too much", WithOggPageChanged(tone, nearEnd, moreSegments, false), false, true,
            "bytes belong to no whole page, and 1 page of its sound is lost)", WithoutOggPages(tone, {nearEnd})},
        {"cut short", std::vector<UInt8>(tone.begin(), tone.begin() + std::ptrdiff_t(cutAt)), false, true,
            "cut short in a page at byte", std::vector<UInt8>(tone.begin(), tone.begin() + std::ptrdiff_t(pages[cutPage].begin))},
        {"end page lost", WithoutOggPages(tone, {last}), false, true},
        {"an Opus link between", Chain({tone, opus, third}), false, true, nullptr, Chain({tone, third})},
        {"pages lost, numbers jumping", WithNumbersRaised(WithoutOggPages(tone, {middle, middle + 1}), 1000, middle), false, true,
            "(about 2 pages of its sound are lost)", WithoutOggPages(tone, {middle, middle + 1})},
    };
    // One whole page of another stream among the sound's pages, in the middle or between its last
    // two: the first page of a Vorbis, a Skeleton or an unknown stream, which begins a stream
    // beside the sound rather than a link after it, or a page of data or the last page of another
    // stream. It is passed over, and no word is said.
    const std::vector<UInt8> unknown = OggStreamOfPackets(0x0BAD, {"an unknown codec", "its data", "its end"});
    const std::vector<OggPage> secondPages = OggPages(second);
    const std::vector<OggPage> unknownPages = OggPages(unknown);
    const std::vector<UInt8> alone = OggStreamOfPackets(0x0B0E, {"a stream of one page"});
    const auto pageOf = [](const std::vector<UInt8>& ogg, const OggPage& page) {
        return std::vector<UInt8>(ogg.begin() + std::ptrdiff_t(page.begin), ogg.begin() + std::ptrdiff_t(page.end));
    };
    const struct
    {
        const char* name;
        std::vector<UInt8> page;
    } strays[] = {
        {"a Vorbis first page", pageOf(second, secondPages.front())},
        {"a Skeleton first page", pageOf(skeleton, OggPages(skeleton).front())},
        {"an unknown first page", pageOf(unknown, unknownPages.front())},
        {"a first and last page", alone},
        {"a Vorbis data page", pageOf(second, secondPages[secondPages.size() / 2])},
        {"an unknown data page", pageOf(unknown, unknownPages[1])},
        {"a Vorbis last page", pageOf(second, secondPages.back())},
    };
    for (const auto& stray : strays)
    {
        for (const size_t before : {middle, last})
        {
            std::vector<UInt8> bytes = tone;
            bytes.insert(bytes.begin() + std::ptrdiff_t(pages[before].begin), stray.page.begin(), stray.page.end());
            files.push_back({std::string(stray.name) + " of another stream " + (before == last ? "before the last page" : "in the middle"),
                bytes, true, false, nullptr, tone});
        }
    }
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        std::vector<SInt16> reference;
        const bool decodes = OggdecSamples(folder, file.bytes, reference);
        const EnginePlay play = PlayInEngine(file.bytes);
        ASSERT_TRUE(play.taken) << play.problem;
        EXPECT_EQ(!play.problem.empty(), file.named) << play.problem;
        if (file.says != nullptr)
        {
            EXPECT_NE(play.problem.find(file.says), std::string::npos) << play.problem;
        }
        EXPECT_NEAR(play.length, float(play.decoded.size()) / kRate, 1e-4f);
        EXPECT_TRUE(play.streamed == play.decoded) << "streamed and decoded part at sample " << FirstDifference(play.streamed, play.decoded);
        if (file.whole && file.sound.empty())
        {
            ASSERT_TRUE(decodes) << "oggdec refuses it";
        }
        // Damaged, it plays at least what oggdec plays of it.
        if (!file.whole && decodes)
        {
            EXPECT_GE(play.decoded.size(), reference.size()) << "oggdec plays " << reference.size() << " samples";
        }
        if (!file.sound.empty())
        {
            ASSERT_TRUE(OggdecSamples(folder, file.sound, reference)) << "oggdec refuses the sound it should play";
        }
        // The sound is oggdec's, sample for sample.
        EXPECT_TRUE(play.decoded == reference) << play.decoded.size() << " samples where oggdec plays " << reference.size()
                                               << "; they part at sample " << FirstDifference(play.decoded, reference);
        EXPECT_GT(play.decoded.size(), size_t(2 * kRate));
    }
}

namespace
{
// A file made of pages of two files, each given as the file (0 or 1) and its page's index.
std::vector<UInt8> PagesOf(const std::vector<UInt8>& first, const std::vector<UInt8>& second, const std::vector<std::pair<int, size_t>>& order)
{
    const std::vector<OggPage> pages[2] = {OggPages(first), OggPages(second)};
    std::vector<UInt8> file;
    for (const auto& page : order)
    {
        const std::vector<UInt8>& from = page.first == 0 ? first : second;
        const OggPage& which = pages[page.first][page.second];
        file.insert(file.end(), from.begin() + std::ptrdiff_t(which.begin), from.begin() + std::ptrdiff_t(which.end));
    }
    return file;
}
}

// A stream begun in the middle of a file (a video), its first page among the sound's pages, which
// around it come again, change places or bring the sound's own first page again; an end page come
// early, however far, and the file's first page sent again on its own; a stray page of another
// stream after the sound, and files cut in another stream's page: the sound plays whole, as oggdec
// plays its pages in order, with no word, and a file cut in the sound is named once.
TEST(OggVorbisReference, PagesAroundAStreamBegunMidFileOrComeEarlyLoseNothing)
{
    ASSERT_TRUE(HaveOggdec()) << "oggdec (vorbis-tools) is not installed: run .ci/install-deps";
    TemporaryFolder folder("oggdec");
    // Six seconds in pages of about 300 bytes: thirty of them.
    const std::vector<UInt8> tone = EncodeOggVorbis(SineSamples(440.0f, 6.0f, kRate, 0.5f, 1), 1, kRate, 0.4f, 300);
    const size_t count = OggPages(tone).size();
    ASSERT_GE(count, 24u);
    std::vector<std::string> frames(60, "a frame");
    frames.insert(frames.begin(), {std::string("\x80theora\3\2\1", 10), std::string("\x81theora", 7), std::string("\x82theora", 7)});
    const std::vector<UInt8> video = OggStreamOfPackets(0x7EEA, frames);
    const size_t videoCount = OggPages(video).size();
    // The sound's pages up to the place, the video's first page, then the rest of each in turn:
    // the video goes on past the sound's end.
    const size_t place = count * 3 / 10;
    std::vector<std::pair<int, size_t>> midFile;
    for (size_t i = 0; i < place; ++i)
        midFile.push_back({0, i});
    midFile.push_back({1, 0});
    for (size_t i = place, v = 1; i < count || v < videoCount; ++i, ++v)
    {
        if (i < count)
            midFile.push_back({0, i});
        if (v < videoCount)
            midFile.push_back({1, v});
    }
    const size_t videoFirst = place;
    const auto changed = [&](const std::function<void(std::vector<std::pair<int, size_t>>&)>& change) {
        std::vector<std::pair<int, size_t>> order = midFile;
        change(order);
        return PagesOf(tone, video, order);
    };
    std::vector<std::pair<int, size_t>> inOrder;
    for (size_t i = 0; i < count; ++i)
        inOrder.push_back({0, i});
    const auto endEarly = [&](size_t places) {
        std::vector<std::pair<int, size_t>> order = inOrder;
        order.pop_back();
        order.insert(order.end() - std::ptrdiff_t(places), {0, count - 1});
        return PagesOf(tone, video, order);
    };
    std::vector<std::pair<int, size_t>> firstAgain = inOrder;
    firstAgain.insert(firstAgain.begin() + std::ptrdiff_t(place), {0, 0});
    // Cut ten bytes into the video's page after the sound's end, and into a page of sound.
    const std::vector<UInt8> whole = changed([](std::vector<std::pair<int, size_t>>&) {});
    const std::vector<OggPage> wholePages = OggPages(whole);
    size_t soundEnd = 0, videoPage = 0;
    for (size_t i = 0; i < wholePages.size(); ++i)
    {
        if (wholePages[i].serial != 0x7EEA)
            soundEnd = i;
    }
    videoPage = soundEnd + 2;
    ASSERT_LT(videoPage, wholePages.size());
    ASSERT_EQ(wholePages[videoPage].serial, 0x7EEA);
    size_t soundPage = wholePages.size() / 3;
    while (wholePages[soundPage].serial == 0x7EEA)
        ++soundPage;
    const std::vector<UInt8> cutInSound(whole.begin(), whole.begin() + std::ptrdiff_t(wholePages[soundPage].begin + 10));
    const std::vector<UInt8> soundBeforeCut = PagesOf(tone, video, std::vector<std::pair<int, size_t>>(inOrder.begin(),
        inOrder.begin() + std::ptrdiff_t(std::count_if(wholePages.begin(), wholePages.begin() + std::ptrdiff_t(soundPage),
                              [](const OggPage& page) { return page.serial != 0x7EEA; }))));
    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
        // The one line that names it, in full from its first bracket; none when empty.
        std::string says;
        std::vector<UInt8> sound;
    } files[] = {
        {"a video begun in the middle", whole, "", tone},
        {"the sound's page before the video's first sent again after it",
            changed([&](std::vector<std::pair<int, size_t>>& o) { o.insert(o.begin() + std::ptrdiff_t(videoFirst + 1), {0, place - 1}); }),
            "", tone},
        {"the sound's pages around the video's first changed places",
            changed([&](std::vector<std::pair<int, size_t>>& o) { std::swap(o[videoFirst - 1], o[videoFirst + 1]); }), "", tone},
        {"the sound's first page sent again after the video's first",
            changed([&](std::vector<std::pair<int, size_t>>& o) { o.insert(o.begin() + std::ptrdiff_t(videoFirst + 1), {0, 0}); }), "",
            tone},
        {"the sound's first page sent again before the video's first",
            changed([&](std::vector<std::pair<int, size_t>>& o) { o.insert(o.begin() + std::ptrdiff_t(videoFirst), {0, 0}); }), "", tone},
        {"the sound's first page sent again in the middle", PagesOf(tone, video, firstAgain), "", tone},
        {"the end page 9 places early", endEarly(9), "", tone},
        {"the end page 14 places early", endEarly(14), "", tone},
        {"the end page 20 places early", endEarly(20), "", tone},
        {"a video's data page after the sound", PagesOf(tone, video, Joined(inOrder, {{1, 5}})), "", tone},
        {"cut in the video's page after the sound", std::vector<UInt8>(whole.begin(), whole.begin() + std::ptrdiff_t(wholePages[videoPage].begin + 10)),
            "", tone},
        {"cut in a page of sound beside the video", cutInSound,
            "(it is cut short in a page at byte " + std::to_string(wholePages[soundPage].begin) + ")", soundBeforeCut},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        const EnginePlay play = PlayInEngine(file.bytes);
        ASSERT_TRUE(play.taken) << play.problem;
        if (file.says.empty())
        {
            EXPECT_EQ(play.problem, "");
        }
        else
        {
            const size_t bracket = play.problem.find('(');
            EXPECT_EQ(bracket == std::string::npos ? play.problem : play.problem.substr(bracket, play.problem.find(')') + 1 - bracket),
                file.says)
                << play.problem;
        }
        EXPECT_NEAR(play.length, float(play.decoded.size()) / kRate, 1e-4f);
        EXPECT_TRUE(play.streamed == play.decoded) << "streamed and decoded part at sample " << FirstDifference(play.streamed, play.decoded);
        std::vector<SInt16> reference;
        ASSERT_TRUE(OggdecSamples(folder, file.sound, reference)) << "oggdec refuses the sound it should play";
        EXPECT_TRUE(play.decoded == reference) << play.decoded.size() << " samples where oggdec plays " << reference.size()
                                               << "; they part at sample " << FirstDifference(play.decoded, reference);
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

// Sample positions that lie, on the first page of sound, one in the middle or the last, or over
// the whole file (a stream saved part-way through, or cut at its start): the clip plays what
// oggdec plays of it, sample for sample, gives that as its length, counts its time in it as it
// plays, and a seek lands on the sample the time names, whatever the pages claim.
TEST(OggVorbisReference, SamplePositionsMoveNeitherTheLengthTheTimeNorASeek)
{
    ASSERT_TRUE(HaveOggdec()) << "oggdec (vorbis-tools) is not installed: run .ci/install-deps";
    TemporaryFolder folder("oggdec");
    const std::vector<UInt8> tone = EncodeOggVorbis(SineSamples(440.0f, 3.0f, kRate, 0.5f, 1), 1, kRate, 0.4f, 500);
    const std::vector<size_t> sound = SoundPageIndexes(tone);
    ASSERT_GE(sound.size(), 6u);
    const std::vector<OggPage> pages = OggPages(tone);
    const struct
    {
        const char* name;
        size_t page;
    } places[] = {{"first page of sound", sound.front()}, {"middle page", sound[sound.size() / 2]}, {"last page", sound.back()}};
    const struct
    {
        const char* name;
        std::function<SInt64(SInt64 before)> position;
    } lies[] = {
        {"too small", [](SInt64) { return SInt64(10); }},
        {"-1", [](SInt64) { return SInt64(-1); }},
        {"huge", [](SInt64) { return SInt64(1) << 60; }},
        {"going backwards", [](SInt64 before) { return before - 1000; }},
    };
    struct File
    {
        std::string name;
        std::vector<UInt8> bytes;
    };
    std::vector<File> files;
    for (const auto& place : places)
    {
        for (const auto& lie : lies)
        {
            const SInt64 position = lie.position(pages[place.page - 1].granule);
            files.push_back({std::string(lie.name) + " on the " + place.name,
                WithOggGranules(tone, [&](const OggPage& page, size_t index) { return index == place.page ? position : page.granule; })});
        }
    }
    const auto shifted = [&](SInt64 by, size_t from) {
        return WithOggGranules(tone, [=](const OggPage& page, size_t index) { return page.granule > 0 && index >= from ? page.granule + by : page.granule; });
    };
    files.push_back({"starting at 3600 s", shifted(3600 * SInt64(kRate), 0)});
    files.push_back({"cut at its start, from 2.3 s", shifted(SInt64(2.3 * kRate), 0)});
    files.push_back({"jumping by 1000 s half-way", shifted(1000 * SInt64(kRate), sound[sound.size() / 2])});
    // A legal cut of the end that reaches past the last packet: libvorbis cuts that packet alone.
    files.push_back({"a last page cutting all but 10 of its samples", WithOggGranules(tone, [&](const OggPage& page, size_t index) {
                         return index == sound.back() ? pages[sound[sound.size() - 2]].granule + 10 : page.granule;
                     })});
    files.push_back({"a middle page 0.78 s on", WithOggGranules(tone, [&](const OggPage& page, size_t index) {
                         return index == sound[sound.size() / 2] ? page.granule + SInt64(0.78 * kRate) : page.granule;
                     })});
    for (const File& file : files)
    {
        SCOPED_TRACE(file.name);
        std::vector<SInt16> reference;
        ASSERT_TRUE(OggdecSamples(folder, file.bytes, reference)) << "oggdec refuses it";
        const EnginePlay play = PlayInEngine(file.bytes);
        ASSERT_TRUE(play.taken) << play.problem;
        EXPECT_EQ(play.problem, "");
        EXPECT_TRUE(play.decoded == reference) << play.decoded.size() << " samples where oggdec plays " << reference.size()
                                               << "; they part at sample " << FirstDifference(play.decoded, reference);
        EXPECT_NEAR(play.length, double(reference.size()) / kRate, 1e-6);
        // Streamed, the time after each read is the samples read.
        VorbisStream stream;
        ASSERT_TRUE(stream.Init(file.bytes.data(), int(file.bytes.size())));
        size_t read = 0;
        size_t wrongAfter = 0;
        double wrongTime = 0.0;
        SInt16 block[1000];
        for (int bytes; (bytes = stream.Read(reinterpret_cast<char*>(block), int(sizeof(block)), nullptr)) > 0;)
        {
            read += size_t(bytes) / 2;
            if (wrongAfter == 0 && stream.GetTimePosition() != double(read) / kRate)
            {
                wrongAfter = read;
                wrongTime = stream.GetTimePosition();
            }
        }
        EXPECT_EQ(read, reference.size());
        EXPECT_EQ(wrongAfter, 0u) << "the time reads " << wrongTime << " s after " << wrongAfter << " samples";
        // A seek, ahead or back, lands on the sample of its time.
        for (const double seconds : {2.0, 0.5, 2.9})
        {
            SCOPED_TRACE(seconds);
            stream.SetTimePosition(seconds);
            EXPECT_EQ(stream.GetTimePosition(), seconds);
            std::vector<SInt16> rest;
            for (int bytes; (bytes = stream.Read(reinterpret_cast<char*>(block), int(sizeof(block)), nullptr)) > 0;)
                rest.insert(rest.end(), block, block + bytes / 2);
            const size_t from = size_t(seconds * kRate);
            ASSERT_LE(from, reference.size());
            EXPECT_TRUE(rest == std::vector<SInt16>(reference.begin() + std::ptrdiff_t(from), reference.end()))
                << rest.size() << " samples after the seek where oggdec plays " << reference.size() - from;
        }
    }
}

// A seek lands on the sample its time names, and what follows is what a reading from the start
// plays from there, whatever the file lost or how its packets lie across pages: the reading
// starts afresh at a page near the time by the pages' own count, never by playing up to it.
TEST(OggVorbisReference, ASeekLandsOnItsSampleWithOrWithoutLostPages)
{
    const std::vector<UInt8> tone = EncodeOggVorbis(SineSamples(440.0f, 3.0f, kRate, 0.5f, 1), 1, kRate, 0.4f, 300);
    const std::vector<UInt8> stereo = EncodeOggVorbis(SineSamples(330.0f, 3.0f, kRate, 0.5f, 2), 2, kRate, 0.4f);
    // Noise at a high quality: its packets take several segments each, and so span pages cut
    // a few segments long.
    std::vector<SInt16> noise(size_t(3 * kRate) * 2);
    UInt32 state = 1;
    for (SInt16& sample : noise)
    {
        state = state * 1664525u + 1013904223u;
        sample = SInt16(int(state >> 16) / 4 - 8192);
    }
    const std::vector<UInt8> loud = EncodeOggVorbis(noise, 2, kRate, 0.9f);
    const std::vector<UInt8> second = WithOggSerial(EncodeOggVorbis(SineSamples(660.0f, 1.0f, kRate, 0.5f, 1), 1, kRate, 0.4f, 500), 0x1234);
    const std::vector<OggPage> pages = OggPages(tone);
    const size_t middle = pages.size() / 2;
    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
    } files[] = {
        {"whole", tone},
        {"stereo in long pages", stereo},
        {"a page lost", WithoutOggPages(tone, {middle})},
        {"three pages lost apart", WithoutOggPages(tone, {4, middle, pages.size() - 3})},
        {"pages lost, numbers jumping", WithNumbersRaised(WithoutOggPages(tone, {middle, middle + 1}), 1000, middle)},
        {"a page damaged", WithOggPageDamaged(tone, middle)},
        {"noise, three segments a page", OggPagedBySegments(loud, 3)},
        {"noise, a page lost, one segment a page", WithoutOggPages(OggPagedBySegments(loud, 1), {301})},
        {"two pages swapped", WithOggPagesSwapped(tone, middle)},
        {"chained, a page lost in each", Chain({WithoutOggPages(tone, {middle}), WithoutOggPages(second, {5})})},
        // Where no page is lost, libvorbisfile's own seek passes over the packets before the
        // target undecoded: in pages of about 34 KB, chained, and in pages put back in order.
        {"noise in pages of about 34 KB", EncodeOggVorbis(noise, 2, kRate, 0.9f, 34000)},
        {"chained", Chain({tone, second})},
        {"end page one place early", WithOggPagesSwapped(tone, pages.size() - 2)},
        {"last position 2^62", WithOggPageChanged(tone, pages.size() - 1, [](UInt8* page, size_t) {
             const SInt64 granule = SInt64(1) << 62;
             std::memcpy(page + 6, &granule, 8);
         })},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        const std::vector<SInt16> whole = DecodedOgg(file.bytes);
        VorbisStream stream;
        ASSERT_TRUE(stream.Init(file.bytes.data(), int(file.bytes.size())));
        const int channels = stream.GetFormat() == AudioClip::kFormatStereo16 ? 2 : 1;
        const size_t frames = whole.size() / size_t(channels);
        ASSERT_GT(frames, size_t(kRate));
        // Back from the end, each time onto another place in a page, so that every seek starts
        // the reading afresh; then ahead, past what was read.
        std::vector<double> times = {double(frames - 100) / kRate};
        for (double t = double(frames) / kRate - 0.013; t > 0.0; t -= 0.0217)
            times.push_back(t);
        times.push_back(0.2);
        times.push_back(1.5);
        for (const double seconds : times)
        {
            stream.SetTimePosition(seconds);
            const size_t from = size_t(seconds * kRate);
            ASSERT_EQ(stream.GetTimePosition(), double(SInt64(seconds * kRate)) / kRate) << seconds;
            SInt16 block[2048];
            const int read = stream.Read(reinterpret_cast<char*>(block), int(sizeof(block)), nullptr);
            const size_t samples = std::min(size_t(read / 2), (frames - from) * size_t(channels));
            ASSERT_GT(samples, 0u) << seconds;
            EXPECT_TRUE(std::equal(block, block + samples, whole.begin() + std::ptrdiff_t(from * size_t(channels))))
                << "a seek to " << seconds << " s plays other samples than a reading from the start";
        }
    }
}

namespace
{
// libvorbisfile's own length of a file in memory, in sample frames, as its seekable open reads it.
SInt64 LibVorbisFileFrames(const std::vector<UInt8>& ogg)
{
    struct Memory
    {
        const std::vector<UInt8>* bytes;
        size_t at;
    } memory{&ogg, 0};
    const ov_callbacks callbacks = {
        [](void* out, size_t size, size_t count, void* from) {
            Memory& m = *static_cast<Memory*>(from);
            const size_t items = size == 0 ? 0 : std::min(count, (m.bytes->size() - m.at) / size);
            std::memcpy(out, m.bytes->data() + m.at, items * size);
            m.at += items * size;
            return items;
        },
        [](void* from, ogg_int64_t offset, int whence) {
            Memory& m = *static_cast<Memory*>(from);
            const ogg_int64_t base = whence == SEEK_CUR ? ogg_int64_t(m.at) : whence == SEEK_END ? ogg_int64_t(m.bytes->size()) : 0;
            if (base + offset < 0 || base + offset > ogg_int64_t(m.bytes->size()))
                return -1;
            m.at = size_t(base + offset);
            return 0;
        },
        nullptr,
        [](void* from) { return long(static_cast<Memory*>(from)->at); },
    };
    OggVorbis_File file;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        return -1;
    const SInt64 frames = ov_pcm_total(&file, -1);
    ov_clear(&file);
    return frames;
}

class LongFiles : public AudioScene
{
};

// Forty-eight seconds: six of a tone with a hiss under it, eight times over, in pages of libogg's
// own size; too long to be read whole as a clip takes it.
std::vector<UInt8> LongHissingTone()
{
    std::vector<SInt16> hissing = SineSamples(440.0f, 6.0f, kRate, 0.4f, 1);
    UInt32 state = 3;
    for (SInt16& sample : hissing)
    {
        state = state * 1664525u + 1013904223u;
        sample = SInt16(sample + int(state >> 20) - 2048);
    }
    return RepeatedOggVorbis(EncodeOggVorbis(hissing, 1, kRate, 0.6f), 8);
}

// A request that has downloaded the bytes.
struct DownloadedRequest : StandInRequest
{
    explicit DownloadedRequest(const std::vector<UInt8>& bytes)
        : file(bytes)
    {
        done = true;
        references = 1;
    }
    const UInt8* GetData() override { return file.data(); }
    size_t GetSize() override { return file.size(); }
    const std::vector<UInt8>& file;
};
}

// A file too long to read whole as a clip takes it: the clip opens it by its first pages and its
// last, as libvorbisfile's seekable open does, and gives that open's length at once, with no
// word; its other pages are read on the clip loading thread, after which a damaged file is named
// once and its length is what plays. Played before or after, streamed or decoded on load, it
// plays as oggdec plays it, sample for sample.
TEST_F(LongFiles, OpenByTheirHeadAndEndThenPlayAsOggdecPlaysThem)
{
    ASSERT_TRUE(HaveOggdec()) << "oggdec (vorbis-tools) is not installed: run .ci/install-deps";
    TemporaryFolder folder("oggdec");
    const std::vector<UInt8> whole = LongHissingTone();
    ASSERT_GT(whole.size(), AudioClip::kWholeReadBytes);
    const std::vector<OggPage> pages = OggPages(whole);
    const size_t count = pages.size();
    ASSERT_GT(count, 40u);
    const std::vector<UInt8> threeLost = WithoutOggPages(whole, {5, count / 2, count - 4});
    const std::vector<UInt8> cut(whole.begin(), whole.begin() + std::ptrdiff_t(pages[count - 3].begin + 100));
    // Beside a video stream that goes on past the sound's last page, and behind a Skeleton: the
    // streams beside it are passed over at its head and its end alike.
    std::vector<std::string> frames(count + 40, "a frame");
    frames.insert(frames.begin(), {std::string("\x80theora\3\2\1", 10), std::string("\x81theora", 7), std::string("\x82theora", 7)});
    const std::vector<UInt8> video = OggStreamOfPackets(0x7EEA, frames);
    const std::vector<UInt8> skeleton = OggStreamOfPackets(0x5EED, {std::string("fishead\0\3\0\0\0", 12), std::string("fisbone\0", 8), ""});
    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
        // The line once its pages are read, from its first bracket; none when empty.
        std::string says;
    } files[] = {
        {"whole", whole, ""},
        {"three pages lost", threeLost, "(3 pages of its sound are lost)"},
        {"cut short", cut, "(it is cut short in a page at byte " + std::to_string(pages[count - 3].begin) + ")"},
        {"its end page lost", WithoutOggPages(whole, {count - 1}), "(its stream ends at byte " + std::to_string(pages[count - 1].begin) + " before its last page)"},
        {"beside a video", MultiplexedOgg({video, whole}), ""},
        {"beside a video, three pages lost", MultiplexedOgg({video, threeLost}), "(3 pages of its sound are lost)"},
        {"behind a Skeleton, three pages lost", MultiplexedOgg({skeleton, threeLost}), "(3 pages of its sound are lost)"},
        // Chained: a link of another serial number after it, and a third.
        {"chained", Joined(Joined(whole, WithOggSerial(whole, 0x1234)), WithOggSerial(whole, 0x5678)), ""},
        {"chained, three pages lost", Joined(threeLost, WithOggSerial(whole, 0x1234)), "3 pages of its sound are lost"},
    };
    for (const auto& file : files)
    {
        std::vector<SInt16> reference;
        ASSERT_TRUE(OggdecSamples(folder, file.bytes, reference)) << file.name;
        for (const bool decompress : {false, true})
        {
            SCOPED_TRACE(std::string(file.name) + (decompress ? ", decoded on load" : ", streamed"));
            LogCapture log;
            AudioClip* clip = Keep(NewOggClip(file.name, file.bytes, decompress));
            // At once: libvorbisfile's length, and nothing said.
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
            EXPECT_NEAR(clip->GetLength(), float(double(LibVorbisFileFrames(file.bytes)) / kRate), 1e-4f);
            if (decompress)
            {
                // Decoded on the clip loading thread, which reads its pages first.
                const unsigned buffer = clip->GetBufferID();
                ASSERT_NE(buffer, 0u);
                ClipLoading::WaitForDecodes({clip->GetInstanceID()});
                PlayingSource::DeliverClipDecodes();
                EXPECT_FALSE(clip->IsDecodePending());
                EXPECT_EQ(OpenALState::GetBufferSize(buffer), int(reference.size() * 2));
            }
            // Once its pages are read: what plays, and any damage named once.
            const SharedOggVorbisPages read = clip->GetOggVorbisPages();
            ASSERT_NE(read, nullptr);
            AudioClip::DeliverPageReads(true);
            ASSERT_EQ(log.Count(), file.says.empty() ? 0u : 1u) << testing::PrintToString(log.Messages());
            if (!file.says.empty())
            {
                const std::string& line = log.Reports()[0].message;
                EXPECT_NE(line.find(file.says), std::string::npos) << line;
            }
            EXPECT_NEAR(clip->GetLength(), float(reference.size()) / kRate, 1e-4f);
            VorbisStream stream;
            ASSERT_TRUE(stream.InitForClip(*clip));
            std::vector<SInt16> streamed;
            SInt16 block[8192];
            for (int got; (got = stream.Read(reinterpret_cast<char*>(block), int(sizeof(block)), nullptr)) > 0;)
                streamed.insert(streamed.end(), block, block + got / 2);
            EXPECT_TRUE(streamed == reference) << streamed.size() << " samples where oggdec plays " << reference.size()
                                               << "; they part at sample " << FirstDifference(streamed, reference);
            EXPECT_EQ(log.Count(), file.says.empty() ? 0u : 1u) << testing::PrintToString(log.Messages());
        }
    }
}

// A streamed voice of a long file whose pages are still being read starts at once on the file's
// head, with nothing read of the rest and nothing said; once the pages are in, its reading goes
// on over them where it stands. Read through, before and after, it is what oggdec plays, sample
// for sample, whole or with pages lost (in the head's reach and past it).
TEST_F(LongFiles, AStreamStartsOnTheHeadAndGoesOnOverTheWholePages)
{
    ASSERT_TRUE(HaveOggdec()) << "oggdec (vorbis-tools) is not installed: run .ci/install-deps";
    TemporaryFolder folder("oggdec");
    const std::vector<UInt8> whole = LongHissingTone();
    const std::vector<OggPage> pages = OggPages(whole);
    const size_t count = pages.size();
    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
        // Frames read on the head before the pages come in.
        size_t before;
    } files[] = {
        {"whole", whole, 3 * kRate},
        {"whole, a block read", whole, 4096},
        {"three pages lost", WithoutOggPages(whole, {5, count / 2, count - 4}), 3 * kRate + 77},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        ASSERT_GT(file.bytes.size(), AudioClip::kHeadReadBytes);
        std::vector<SInt16> reference;
        ASSERT_TRUE(OggdecSamples(folder, file.bytes, reference));
        // The clip loading thread held still: the pages are read when the test says.
        PlayingSource::SetPauseStreaming(true);
        LogCapture log;
        AudioClip* clip = Keep(NewOggClip(file.name, file.bytes, false));
        PlayingSource voice;
        ASSERT_TRUE(voice.Setup(clip, false));
        VorbisStream stream;
        ASSERT_TRUE(stream.InitForClipHead(*clip));
        EXPECT_TRUE(stream.IsReadingHead());
        // Nothing of the rest read: a damaged file is not named yet.
        AudioClip::DeliverPageReads(false);
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());

        std::vector<SInt16> streamed(file.before);
        size_t got = 0;
        while (got < streamed.size())
        {
            const int read = stream.Read(reinterpret_cast<char*>(streamed.data() + got), int((streamed.size() - got) * 2), nullptr);
            if (read <= 0)
                break;
            got += size_t(read) / 2;
        }
        ASSERT_EQ(got, file.before);
        PlayingSource::SetPauseStreaming(false);
        AudioClip::DeliverPageReads(true);
        EXPECT_TRUE(stream.TakeClipPages(*clip));
        EXPECT_FALSE(stream.IsReadingHead());
        SInt16 block[8192];
        for (int read; (read = stream.Read(reinterpret_cast<char*>(block), int(sizeof(block)), nullptr)) > 0;)
            streamed.insert(streamed.end(), block, block + read / 2);
        EXPECT_TRUE(streamed == reference) << streamed.size() << " samples where oggdec plays " << reference.size()
                                           << "; they part at sample " << FirstDifference(streamed, reference);
        voice.Cleanup();
    }
}

// A script's clip of a long download shares the request's bytes, which it keeps alive until it
// goes, and copies none. Mixed off-line (a fixed-clock recording), the first audio update after
// the load always takes the pages read meanwhile: a damaged file is named, and plays as long as it
// holds, from the same frame every run.
TEST_F(LongFiles, ADownloadIsSharedNotCopiedAndOfflineKnownWholeByTheFirstUpdate)
{
    const std::vector<UInt8> whole = LongHissingTone();
    const std::vector<UInt8> lossy = WithoutOggPages(whole, {OggPages(whole).size() / 2});
    PlayingSource::SetStreamingThreadless(true);
    DownloadedRequest request(lossy);
    AudioClip* clip = Keep(new AudioClip(kCreateObjectDefault));
    clip->Reset();
    clip->SetName("long.ogg");
    LogCapture log;
    ASSERT_TRUE(clip->SetOggVorbis(request));
    EXPECT_EQ(clip->GetAudioData().data(), lossy.data());
    EXPECT_EQ(clip->GetAudioData().size(), lossy.size());
    EXPECT_EQ(request.references, 2);
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    Frame();
    ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    EXPECT_NE(log.Reports()[0].message.find("AudioClip 'long.ogg' holds Ogg Vorbis data damaged at byte "), std::string::npos)
        << log.Reports()[0].message;
    EXPECT_NEAR(clip->GetLength(), float(DecodedOgg(lossy).size()) / kRate, 1e-4f);
    PlayingSource::SetStreamingThreadless(false);
    DestroyObject(clip);
    m_Clips.pop_back();
    EXPECT_EQ(request.references, 1);
}
