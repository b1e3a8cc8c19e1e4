#pragma once
// Turns the packets of native-codec clips into 16-bit PCM for the music queue: linear PCM is
// passed through (converted to signed 16-bit host order), MPEG layer 3 goes through libmpg123,
// fed packet by packet. Which decoder a stream gets is decided by its format identifier.
#include "Runtime/Audio/AudioClip.h"

#include <string>
#include <vector>

typedef AudioClip::TransferableAudioStreamBasicDescription AudioStreamBasicDescription;
typedef AudioClip::TransferableAudioStreamPacketDescription AudioStreamPacketDescription;

// A four-character code as the stream descriptions store it: the first character highest.
constexpr UInt32 FourCharCode(const char (&code)[5])
{
    return UInt32(UInt8(code[0])) << 24 | UInt32(UInt8(code[1])) << 16 | UInt32(UInt8(code[2])) << 8 | UInt32(UInt8(code[3]));
}

const UInt32 kAudioFormatLinearPCM = FourCharCode("lpcm");
const UInt32 kAudioFormatMPEGLayer3 = FourCharCode(".mp3");

// The format flags of linear PCM.
enum LinearPCMFormatFlags : UInt32
{
    kLinearPCMFormatFlagIsFloat = 1u << 0,
    kLinearPCMFormatFlagIsBigEndian = 1u << 1,
    kLinearPCMFormatFlagIsSignedInteger = 1u << 2,
    kLinearPCMFormatFlagIsPacked = 1u << 3,
    kLinearPCMFormatFlagIsAlignedHigh = 1u << 4,
    kLinearPCMFormatFlagIsNonInterleaved = 1u << 5,
    kLinearPCMFormatFlagsAreAllClear = 1u << 31,
};

// A format identifier as text: its four characters in quotes when they are printable, else the
// number in hexadecimal.
std::string FormatIDName(UInt32 formatID);

// What the MP3 encoder wrote in the stream's first frame (the "Xing" or "Info" frame, which
// carries no sound): the number of audio frames after it, the samples each decodes to, and the
// samples of silence the encoder put before and after the sound.
struct MP3InfoFrame
{
    UInt32 frames = 0;
    UInt32 samplesPerFrame = 0;
    UInt32 encoderDelay = 0;
    UInt32 encoderPadding = 0;
    bool hasFrameCount = false;
    bool hasDelayAndPadding = false;
    // Where the frame count and the three bytes of delay and padding lie in the frame.
    size_t frameCountAt = 0;
    size_t delayAt = 0;
};
// False when the bytes hold no such frame; every read is checked against the size.
bool ParseMP3InfoFrame(const UInt8* data, size_t size, MP3InfoFrame& info);
// libmpg123 delays its output by this many samples past the encoder's own delay.
const UInt32 kMP3DecoderDelay = 529;

// The longest free-format layer 3 frame encoders write: 640 kbit/s at 32 kHz, or at 16 kHz with
// half the samples a frame, with its padding byte. A longer stretch between two headers is no
// frame.
const size_t kLargestFreeFormatFrame = 2881;
// The length of the layer 3 frame whose header begins the bytes, by its own sample rate; 0 when
// they begin no such header, or a free-format one (bit-rate index 0), whose length is the stream's.
size_t MP3FrameBytes(const UInt8* data, size_t size);
// How the packets of an MP3 stream fall short of whole frames, worded to follow a clip's name
// ("has 2 damaged MP3 packets, the first packet 12 (...) holds a frame cut to 25 of its 418
// bytes"); empty when every packet is whole frames. Such packets play only their whole frames.
std::string DescribeMP3Damage(const UInt8* data, size_t size, const AudioStreamPacketDescription* packets, size_t count);

class NativeAudioDecoder
{
public:
    virtual ~NativeAudioDecoder() {}

    // Appends the samples of one packet (for a stream without packet descriptions, of a run of
    // whole packets), interleaved, at GetChannels() a frame.
    virtual void Decode(const UInt8* data, size_t size, std::vector<SInt16>& pcm) = 0;
    // Takes the codec's configuration (the stream's magic cookie); false when it cannot be used,
    // in which case the decoder goes on without it.
    virtual bool SetMagicCookie(const UInt8* data, size_t size) = 0;
    // Forgets every packet fed so far: the next one starts the stream afresh.
    virtual void Reset() = 0;

    int GetChannels() const { return m_Channels; }
    int GetSampleRate() const { return m_SampleRate; }

protected:
    int m_Channels = 0;
    int m_SampleRate = 0;
};

// True when this player decodes streams of the description; else false with the reason, worded
// to follow a clip's name ("is in the native format '.aac', which ...").
bool CanDecodeNativeFormat(const AudioStreamBasicDescription& format, std::string* reason);
// The decoder for the description; null when CanDecodeNativeFormat refuses it.
NativeAudioDecoder* NewNativeAudioDecoder(const AudioStreamBasicDescription& format);
