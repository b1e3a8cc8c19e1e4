#include "Tools/AssetWriter/CompressedAudio.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/NativeAudioDecoder.h"

#include <lame/lame.h>
#include <mpg123.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
void AppendOggPage(const ogg_page& page, std::vector<UInt8>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The bytes of the ID3v2 tag that begins at the offset, with its footer when it says it has one;
// 0 when none does, or its size runs past the bytes.
size_t ID3v2TagBytes(const std::vector<UInt8>& bytes, size_t at)
{
    const size_t kHeaderBytes = 10;
    if (bytes.size() - at < kHeaderBytes || std::memcmp(bytes.data() + at, "ID3", 3) != 0)
        return 0;
    const UInt8* header = bytes.data() + at;
    // The size is written seven bits a byte, so that no byte of it looks like a frame's sync.
    if (((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
        return 0;
    const size_t size = kHeaderBytes + (size_t(header[6]) << 21 | size_t(header[7]) << 14 | size_t(header[8]) << 7 | size_t(header[9]))
        + ((header[5] & 0x10) != 0 ? kHeaderBytes : 0);
    return size <= bytes.size() - at ? size : 0;
}

// What the clip's packets play once through, through the player's own decoder: their frames, less
// the encoder's silence that the info frame in its cookie names, which the player cuts, save where
// the stream changes its rate, or its frames are no longer what the info frame counts, and plays
// on untrimmed from there.
float MP3ClipLength(const AudioClip& clip)
{
    const AudioClip::TransferableAudioStreamBasicDescription& format = clip.GetAudioStreamDescription();
    std::unique_ptr<NativeAudioDecoder> decoder(NewNativeAudioDecoder(format));
    if (!(format.mSampleRate > 0.0) || format.mChannelsPerFrame == 0 || decoder == nullptr)
        return 0.0f;
    const AudioClip::Bytes& cookie = clip.GetMagicCookie();
    if (!cookie.empty())
        decoder->SetMagicCookie(cookie.data(), cookie.size());
    const AudioClip::Bytes& data = clip.GetCompressedAudioData();
    UInt64 samples = 0;
    std::vector<SInt16> pcm;
    for (const AudioClip::TransferableAudioStreamPacketDescription& packet : clip.GetPacketDescriptions())
    {
        pcm.clear();
        decoder->Decode(data.data() + packet.mStartOffset, packet.mDataByteSize, pcm);
        samples += pcm.size();
    }
    return float(double(samples / format.mChannelsPerFrame) / format.mSampleRate);
}

// Where the encoder's info frame ending at the first frame of sound begins: the nearest header
// before it that ends there (a free-format one may have any length) and holds the info; the
// first frame itself when none does.
size_t InfoFrameBefore(const std::vector<UInt8>& mp3, size_t first)
{
    for (size_t at = first; at-- > 0 && first - at <= kLargestFreeFormatFrame;)
    {
        if (mp3[at] != 0xFF)
            continue;
        MP3InfoFrame info;
        const size_t bytes = MP3FrameBytes(mp3.data() + at, first - at);
        const bool freeFormat = first - at >= 4 && (mp3[at + 2] >> 4) == 0;
        if ((bytes == first - at || freeFormat) && ParseMP3InfoFrame(mp3.data() + at, first - at, info))
            return at;
    }
    return first;
}

// Where the last frame ends: where its header says, or for a free-format frame, at the length of
// the frame before it (give or take the padding byte), so that what follows it (tags, padding,
// bytes of no frame) is no part of the sound; at the end of the bytes when it is cut short there,
// when its length is not known, or when what follows it begins with a frame header: a frame cut
// short, which the clip keeps to be named as damaged.
size_t LastFrameEnd(const std::vector<UInt8>& mp3, const std::vector<off_t>& frames)
{
    const size_t last = size_t(frames.back());
    const size_t left = mp3.size() - last;
    if (left < 4)
        return mp3.size();
    size_t bytes = MP3FrameBytes(mp3.data() + last, left);
    if ((mp3[last + 2] >> 4) == 0 && frames.size() >= 2)
    {
        const size_t before = size_t(frames[frames.size() - 2]);
        // The frame before must be of the same version, layer and rate, in free format too.
        if ((mp3[before + 1] & 0xFE) == (mp3[last + 1] & 0xFE) && (mp3[before + 2] & 0xFC) == (mp3[last + 2] & 0xFC))
            bytes = last - before - ((mp3[before + 2] >> 1) & 1) + ((mp3[last + 2] >> 1) & 1);
    }
    if (bytes == 0 || bytes > left)
        return mp3.size();
    const size_t end = last + bytes;
    const bool header = mp3.size() - end >= 4 && mp3[end] == 0xFF && (mp3[end + 1] & 0xE0) == 0xE0;
    return header ? mp3.size() : end;
}

// The frames of the stream's own run: libmpg123 takes for frames headers it finds in the bytes
// after the last one (tags it does not know, junk), frames that begin nowhere near where the one
// before ends. The run ends with the last frame that begins where the one before it ends, by the
// length its header gives (a free-format frame by the stream's free-format length, give or take
// its padding byte); a frame after it that follows on from it, cut short, stays with it to be named
// as damaged. Frames that follow on at another rate are the stream's too. Bytes lost in the middle
// leave the frames after them a run of their own, which the sound goes on with.
size_t FramesOfTheRun(const std::vector<UInt8>& mp3, const std::vector<off_t>& frames)
{
    const auto header = [&](size_t i) { return mp3.data() + frames[i]; };
    const auto left = [&](size_t i) { return mp3.size() - size_t(frames[i]); };
    // The length of a free-format frame without its padding, from the first two frames.
    size_t freeBytes = 0;
    if (frames.size() >= 2 && left(0) >= 4 && (header(0)[2] >> 4) == 0)
        freeBytes = size_t(frames[1] - frames[0]) - ((header(0)[2] >> 1) & 1);
    size_t last = 0;
    for (size_t i = 1; i < frames.size(); ++i)
    {
        if (left(i - 1) < 4)
            break;
        const UInt8* before = header(i - 1);
        size_t bytes = MP3FrameBytes(before, left(i - 1));
        if ((before[2] >> 4) == 0 && freeBytes > 0)
            bytes = freeBytes + ((before[2] >> 1) & 1);
        if (bytes > 0 && size_t(frames[i] - frames[i - 1]) == bytes)
            last = i;
    }
    return frames.size() >= 2 && last == 0 ? frames.size() : last + 1;
}

// The encoder's info frame made to count the frames the clip holds, as libmpg123 counts them when
// it plays the file: more frames than it says (bytes after the sound that read as frames) move
// the end it cuts with them; fewer (the file ends early at a frame) leave nothing cut at the end
// but the library's own delay.
void CountFramesInInfoFrame(std::vector<UInt8>& cookie, size_t frames)
{
    MP3InfoFrame info;
    if (!ParseMP3InfoFrame(cookie.data(), cookie.size(), info) || !info.hasFrameCount || info.frames == frames)
        return;
    for (int i = 0; i < 4; ++i)
        cookie[info.frameCountAt + size_t(i)] = UInt8(UInt32(frames) >> (24 - 8 * i));
    if (info.hasDelayAndPadding && frames < info.frames)
    {
        UInt8* padding = cookie.data() + info.delayAt + 1;
        padding[0] = UInt8((padding[0] & 0xF0) | (kMP3DecoderDelay >> 8));
        padding[1] = UInt8(kMP3DecoderDelay & 0xFF);
    }
}

// Why the MP3 frame that begins the bytes is not one the player decodes, by its header.
std::string DescribeUnplayedMP3Frame(const UInt8* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
        return "its bytes begin with no frame header";
    // Version 1 is reserved; layer bits 3, 2 and 1 are layers I, II and III.
    const int version = (data[1] >> 3) & 3;
    const int layer = (data[1] >> 1) & 3;
    const int bitRateIndex = data[2] >> 4;
    if (version == 1)
        return "its first frame header is of the reserved MPEG version";
    if (layer != 1)
        return std::string("its first frame header is of MPEG layer ") + (layer == 3 ? "I" : layer == 2 ? "II" : "0 (reserved)")
            + ", where layer III plays";
    if (((data[2] >> 2) & 3) == 3)
        return "its first frame header gives the reserved sample rate";
    if (bitRateIndex == 15)
        return "its first frame header gives the reserved bit rate";
    if (bitRateIndex == 0)
        return "its first frame is free-format, and no frame follows it that gives its length";
    const size_t bytes = MP3FrameBytes(data, size);
    if (bytes > size)
        return "its first frame is cut to " + std::to_string(size) + " of its " + std::to_string(bytes) + " bytes";
    return "none of its frames decodes";
}

// The bytes of the ID3v2 tags the file begins with.
size_t ID3v2TagsBytes(const std::vector<UInt8>& file)
{
    size_t tags = 0;
    for (size_t tag; (tag = ID3v2TagBytes(file, tags)) > 0;)
        tags += tag;
    return tags;
}

// Where the file's own first frame header lies: the first after its ID3v2 tags; the file's size
// when there is none.
size_t FirstMP3Header(const std::vector<UInt8>& file)
{
    size_t header = ID3v2TagsBytes(file);
    while (header + 4 <= file.size() && !(file[header] == 0xFF && (file[header + 1] & 0xE0) == 0xE0))
        ++header;
    return header + 4 <= file.size() ? header : file.size();
}
}

std::vector<UInt8> EncodeMP3(const std::vector<SInt16>& samples, int channels, int frequency, const MP3Encoding& encoding)
{
    std::vector<UInt8> mp3;
    if (channels != 1 && channels != 2)
        return mp3;
    lame_global_flags* lame = lame_init();
    if (lame == nullptr)
        return mp3;
    lame_set_in_samplerate(lame, frequency);
    lame_set_out_samplerate(lame, frequency);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    if (encoding.variableBitRate)
    {
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, float(encoding.quality));
    }
    else
    {
        lame_set_brate(lame, encoding.bitRate);
        lame_set_free_format(lame, encoding.freeFormat ? 1 : 0);
    }
    // The info frame in front carries the frame count, delay and padding the player trims by.
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0)
    {
        lame_close(lame);
        return mp3;
    }
    const int frames = int(samples.size()) / channels;
    mp3.resize(size_t(1.25 * frames + 7200 + 16384));
    int written = 0;
    if (frames > 0)
    {
        std::vector<SInt16> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
        {
            left[size_t(i)] = samples[size_t(i) * size_t(channels)];
            right[size_t(i)] = samples[size_t(i) * size_t(channels) + size_t(channels - 1)];
        }
        written = lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(), int(mp3.size()));
    }
    if (written < 0)
    {
        lame_close(lame);
        return std::vector<UInt8>();
    }
    const int flushed = lame_encode_flush(lame, mp3.data() + written, int(mp3.size()) - written);
    if (flushed < 0)
    {
        lame_close(lame);
        return std::vector<UInt8>();
    }
    mp3.resize(size_t(written + flushed));
    // The frame at the front was a placeholder until the whole stream was known.
    UInt8 tag[2880];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof(tag));
    if (tagSize > 0 && tagSize <= mp3.size())
        std::memcpy(mp3.data(), tag, tagSize);
    lame_close(lame);
    return mp3;
}

std::vector<UInt8> EncodeOggVorbis(const std::vector<SInt16>& samples, int channels, int frequency, float quality, int pageBytes)
{
    std::vector<UInt8> ogg;
    if (channels < 1 || channels > 8)
        return ogg;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, frequency, quality) != 0)
    {
        vorbis_info_clear(&info);
        return ogg;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number: the same samples always give the same bytes.
    ogg_stream_init(&stream, 0x48414C56);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendOggPage(page, ogg);

    const int frames = int(samples.size()) / channels;
    const int kChunk = 4096;
    // Chunks of samples, then a count of 0, which ends the stream.
    for (int first = 0;; first += kChunk)
    {
        const int count = std::max(0, std::min(kChunk, frames - first));
        if (count > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i)
            {
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(samples[size_t(first + i) * size_t(channels) + size_t(c)]) / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&dsp, count);
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while ((pageBytes > 0 ? ogg_stream_pageout_fill(&stream, &page, pageBytes) : ogg_stream_pageout(&stream, &page)) != 0)
                    AppendOggPage(page, ogg);
            }
        }
        if (count == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendOggPage(page, ogg);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return ogg;
}

bool SetRawMP3ClipData(AudioClip& clip, const std::vector<UInt8>& file, std::string& error)
{
    // Tags in front name the track; the sound begins after them, and after any bytes that follow
    // them up to its first frame, which libmpg123 finds as it plays the file.
    const size_t tags = ID3v2TagsBytes(file);
    if (SetMP3ClipData(clip, file, 0.0f, error))
    {
        clip.SetLength(MP3ClipLength(clip));
        return true;
    }
    // What no frame of plays is described from its first frame header.
    const size_t header = FirstMP3Header(file);
    const std::vector<UInt8> mp3(file.begin() + std::ptrdiff_t(header), file.end());
    if (mp3.size() < 4)
    {
        error = tags > 0 ? "the bytes after its ID3v2 tag hold no MP3 header" : "the bytes hold no MP3 header";
        return false;
    }
    // Version 3 is MPEG 1, 2 MPEG 2, 0 MPEG 2.5; then the rate index and the channel mode.
    const int version = (mp3[1] >> 3) & 3;
    const int rateIndex = std::min((mp3[2] >> 2) & 3, 2);
    const double rates[3] = {44100.0, 48000.0, 32000.0};
    AudioClip::TransferableAudioStreamBasicDescription& format = clip.GetAudioStreamDescription();
    format = AudioClip::TransferableAudioStreamBasicDescription();
    format.mSampleRate = rates[rateIndex] / (version == 3 ? 1.0 : (version == 2 ? 2.0 : 4.0));
    format.mFormatID = kAudioFormatMPEGLayer3;
    format.mFramesPerPacket = version == 3 ? 1152 : 576;
    format.mChannelsPerFrame = (mp3[3] >> 6) == 3 ? 1 : 2;
    clip.SetAppleNative(true);
    clip.GetCompressedAudioData().assign(mp3.begin(), mp3.end());
    AudioClip::TransferableAudioStreamPacketDescription packet;
    packet.mDataByteSize = UInt32(mp3.size());
    clip.GetPacketDescriptions().assign(1, packet);
    clip.SetMaxPacketSize(UInt32(mp3.size()));
    clip.GetMagicCookie().clear();
    clip.GetChannelLayout().clear();
    // Whatever frames the player finds in the bytes, untrimmed: the length is what it plays.
    clip.SetLength(MP3ClipLength(clip));
    clip.SetFrequency(int(format.mSampleRate));
    error.clear();
    return true;
}

bool NativeClipHasSound(const AudioClip& clip, std::string& why, const std::vector<UInt8>* file)
{
    if (!clip.CheckNativeData(why))
        return false;
    std::unique_ptr<NativeAudioDecoder> decoder(NewNativeAudioDecoder(clip.GetAudioStreamDescription()));
    if (decoder == nullptr)
    {
        why = "cannot be decoded";
        return false;
    }
    const AudioClip::Bytes& cookie = clip.GetMagicCookie();
    if (!cookie.empty())
        decoder->SetMagicCookie(cookie.data(), cookie.size());
    const AudioClip::Bytes& data = clip.GetCompressedAudioData();
    std::vector<SInt16> pcm;
    for (const AudioClip::TransferableAudioStreamPacketDescription& packet : clip.GetPacketDescriptions())
    {
        decoder->Decode(data.data() + packet.mStartOffset, packet.mDataByteSize, pcm);
        if (!pcm.empty())
            return true;
    }
    if (clip.GetAudioStreamDescription().mFormatID != kAudioFormatMPEGLayer3)
    {
        why = "has no whole frame of sound";
        return false;
    }
    // The file's own first header, rather than one the library found further on in its bytes.
    if (file != nullptr)
    {
        const size_t header = FirstMP3Header(*file);
        why = "has no MP3 frame that plays: " + DescribeUnplayedMP3Frame(file->data() + header, file->size() - header);
        return false;
    }
    const AudioClip::TransferableAudioStreamPacketDescription& first = clip.GetPacketDescriptions().front();
    why = "has no MP3 frame that plays: " + DescribeUnplayedMP3Frame(data.data() + first.mStartOffset, first.mDataByteSize);
    return false;
}

bool SetMP3ClipData(AudioClip& clip, const std::vector<UInt8>& mp3, float length, std::string& error)
{
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr)
    {
        error = "libmpg123 has no decoder to give";
        return false;
    }
    // Every frame gets an entry of its own in the index.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(handle, MPG123_INDEX_SIZE, -1000, 0.0);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    bool ok = mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, mp3.data(), mp3.size()) == MPG123_OK;
    while (ok)
    {
        off_t frame = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = mpg123_decode_frame(handle, &frame, &audio, &bytes);
        // The clip plays at its first frame's rate and channels: frames of another, later on, are
        // resampled to them as it plays.
        if (result == MPG123_NEW_FORMAT && rate == 0)
            mpg123_getformat(handle, &rate, &channels, &encoding);
        else if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
    }
    off_t* offsets = nullptr;
    off_t step = 0;
    size_t fill = 0;
    ok = ok && mpg123_index(handle, &offsets, &step, &fill) == MPG123_OK && step == 1 && fill > 0 && rate > 0;
    std::vector<off_t> frames;
    if (ok)
        frames.assign(offsets, offsets + fill);
    mpg123_delete(handle);
    if (!ok || frames.front() < 0 || size_t(frames.back()) >= mp3.size())
    {
        error = "the bytes hold no MP3 frames";
        return false;
    }
    frames.resize(FramesOfTheRun(mp3, frames));

    const size_t first = size_t(frames.front());
    const size_t end = LastFrameEnd(mp3, frames);
    // The encoder's info frame, which carries the gapless information, comes just before the
    // first frame of sound; what lies before it (tags, or bytes of no frame) is no part of the
    // sound, and the cookie is that frame alone.
    const size_t cookie = InfoFrameBefore(mp3, first);
    AudioClip::PacketDescriptions packets;
    UInt32 largest = 0;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        AudioClip::TransferableAudioStreamPacketDescription packet;
        packet.mStartOffset = SInt64(size_t(frames[i]) - first);
        const size_t next = i + 1 < frames.size() ? size_t(frames[i + 1]) : end;
        packet.mDataByteSize = UInt32(next - size_t(frames[i]));
        largest = std::max(largest, packet.mDataByteSize);
        packets.push_back(packet);
    }
    AudioClip::TransferableAudioStreamBasicDescription& format = clip.GetAudioStreamDescription();
    format = AudioClip::TransferableAudioStreamBasicDescription();
    format.mSampleRate = double(rate);
    format.mFormatID = kAudioFormatMPEGLayer3;
    // MPEG 1 frames (version bits 3) hold 1152 samples, MPEG 2 and 2.5 frames 576; by the first.
    format.mFramesPerPacket = ((mp3[first + 1] >> 3) & 3) == 3 ? 1152 : 576;
    format.mChannelsPerFrame = UInt32(channels);
    clip.SetAppleNative(true);
    clip.GetPacketDescriptions().swap(packets);
    clip.SetMaxPacketSize(largest);
    std::vector<UInt8> infoFrame(mp3.begin() + std::ptrdiff_t(cookie), mp3.begin() + std::ptrdiff_t(first));
    CountFramesInInfoFrame(infoFrame, frames.size());
    clip.GetMagicCookie().assign(infoFrame.begin(), infoFrame.end());
    clip.GetChannelLayout().clear();
    clip.GetCompressedAudioData().assign(mp3.begin() + std::ptrdiff_t(first), mp3.begin() + std::ptrdiff_t(end));
    clip.SetLength(length);
    clip.SetFrequency(int(rate));
    return true;
}

void SetLinearPCMClipData(AudioClip& clip, const std::vector<SInt16>& samples, int channels, int frequency)
{
    const UInt32 frameBytes = UInt32(channels) * 2;
    AudioClip::TransferableAudioStreamBasicDescription& format = clip.GetAudioStreamDescription();
    format = AudioClip::TransferableAudioStreamBasicDescription();
    format.mSampleRate = double(frequency);
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    format.mBytesPerPacket = frameBytes;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = frameBytes;
    format.mChannelsPerFrame = UInt32(channels);
    format.mBitsPerChannel = 16;
    const size_t frames = samples.size() / size_t(channels);
    AudioClip::PacketDescriptions packets(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        packets[i].mStartOffset = SInt64(i * frameBytes);
        packets[i].mDataByteSize = frameBytes;
    }
    clip.SetAppleNative(true);
    clip.GetPacketDescriptions().swap(packets);
    clip.SetMaxPacketSize(frameBytes);
    clip.GetMagicCookie().clear();
    clip.GetChannelLayout().clear();
    AudioClip::Bytes& data = clip.GetCompressedAudioData();
    data.resize(frames * frameBytes);
    for (size_t i = 0; i < frames * size_t(channels); ++i)
    {
        const UInt16 value = UInt16(samples[i]);
        data[2 * i] = UInt8(value & 0xFF);
        data[2 * i + 1] = UInt8(value >> 8);
    }
    clip.SetLength(float(frames) / float(frequency));
    clip.SetFrequency(frequency);
}
