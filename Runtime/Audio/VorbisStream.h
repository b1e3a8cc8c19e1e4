#pragma once
// Decoding of compressed clips into PCM for OpenAL: the stream interface a streamed voice reads
// from, and the Ogg Vorbis decoder behind it.
#include "Runtime/Serialize/SerializeTypes.h"

#include <vector>

// One compressed sound read as PCM, piece by piece, from data in memory.
class AudioStreamDecoder
{
public:
    virtual ~AudioStreamDecoder() {}

    // Ready to read the compressed file of size bytes; false when it cannot be read.
    virtual bool Init(const unsigned char* data, int size) = 0;
    // PCM bytes written into the buffer, at most maxBytes: above 0 some data, 0 at the end of
    // the data, below 0 on an error.
    virtual int Read(char* buffer, int maxBytes, int* section) = 0;
    virtual void Rewind() = 0;
    // The playing position in seconds.
    virtual double GetTimePosition() const = 0;
    virtual void SetTimePosition(double seconds) = 0;
    // Releases the decoder state; Init may follow again.
    virtual void Cleanup() = 0;

    // What Read produces: a clip format number (1 to 4: mono or stereo, 8 or 16 bits) and Hz.
    virtual int GetFormat() const = 0;
    virtual int GetFrequency() const = 0;
};

// The Ogg Vorbis decoder. This build carries no Vorbis decoding: the stream reads nothing and
// whole-file decoding fails, so Ogg Vorbis clips stay silent unless OpenAL plays them itself.
class VorbisStream : public AudioStreamDecoder
{
public:
    bool Init(const unsigned char* data, int size) override;
    int Read(char* buffer, int maxBytes, int* section) override;
    void Rewind() override;
    double GetTimePosition() const override;
    void SetTimePosition(double seconds) override;
    void Cleanup() override;
    int GetFormat() const override { return 0; }
    int GetFrequency() const override { return 0; }

    // The whole file as PCM, with its clip format number and Hz.
    static bool Decompress(const unsigned char* data, int size, std::vector<UInt8>& out, int& format, int& frequency);
    static bool CalculateLengthAndFrequency(const unsigned char* data, int size, float& length, int& frequency);
};

// Makes the decoder of each newly streamed voice; tests install decoders of their own.
typedef AudioStreamDecoder* CreateAudioStreamDecoder();
void SetAudioStreamDecoderFactory(CreateAudioStreamDecoder* create);
AudioStreamDecoder* NewAudioStreamDecoder();
