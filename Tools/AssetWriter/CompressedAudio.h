#pragma once
// Compressed sound for the tests and the sample: 16-bit PCM encoded as MP3 (LAME) or Ogg Vorbis
// (libvorbisenc), and native-codec clips filled with MP3 or linear PCM packets the way the
// engine's music player reads them.
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>
#include <vector>

class AudioClip;

struct MP3Encoding
{
    // Constant bit rate in kbit/s, or variable bit rate at the quality (0 best, 9 smallest).
    bool variableBitRate = false;
    int bitRate = 128;
    int quality = 4;
    // Constant bit rate written as free format: every frame header carries bit-rate index 0 and
    // the decoder must find the frame length from where the next header begins.
    bool freeFormat = false;
};

// The MP3 stream of interleaved samples of one or two channels, beginning with the encoder's
// info frame (frame count, delay and padding); empty when LAME refuses the settings.
std::vector<UInt8> EncodeMP3(const std::vector<SInt16>& samples, int channels, int frequency, const MP3Encoding& encoding);
// An Ogg Vorbis file of interleaved samples of one to eight channels at the quality (-0.1 to 1);
// its pages of sound close once they hold pageBytes, or at libogg's own size when it is 0.
std::vector<UInt8> EncodeOggVorbis(const std::vector<SInt16>& samples, int channels, int frequency, float quality, int pageBytes = 0);

// Makes the clip a native-codec MP3 clip of the stream, at its first frame's rate and channels:
// its frames, found through libmpg123's frame index, each running to the next and the last
// measured by its header, are the packets (a variable-bit-rate table), and the info frame in front
// of them is the magic cookie, counting the frames found. Bytes after the last frame (tags,
// padding, headers the index found that do not follow on from the frames as a run) are no part of
// the sound, unless they begin a frame cut short. False, with the reason, when the bytes hold no
// MP3 frames.
bool SetMP3ClipData(AudioClip& clip, const std::vector<UInt8>& mp3, float length, std::string& error);
// An MP3 file as a clip, ID3v2 tags in front of its sound left out: SetMP3ClipData with the
// length its frames play, or, for bytes that begin with an MP3 header but in which the library
// finds no frames, a native-codec clip of those bytes as one packet in the format of that header:
// how a damaged file reaches the player as it is, as long as the frames the player finds in it
// play. False, with the reason, for bytes of no MP3 header.
bool SetRawMP3ClipData(AudioClip& clip, const std::vector<UInt8>& file, std::string& error);
// True when the player hears something of the native-codec clip: its packets go through the
// player's own decoder. Else false with why it hears nothing, worded to follow the name of what
// holds the sound ("has no MP3 frame that plays: its first frame header is of MPEG layer I"),
// told of the MP3 file's own first header when the file the clip was made of is given.
bool NativeClipHasSound(const AudioClip& clip, std::string& why, const std::vector<UInt8>* file = nullptr);
// Makes the clip a native-codec clip of linear PCM, 16-bit signed little-endian, one sample frame
// a packet (a constant-bit-rate format, whose packets still each have their entry).
void SetLinearPCMClipData(AudioClip& clip, const std::vector<SInt16>& samples, int channels, int frequency);
