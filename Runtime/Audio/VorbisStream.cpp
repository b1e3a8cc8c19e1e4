#include "Runtime/Audio/VorbisStream.h"

namespace
{
AudioStreamDecoder* NewVorbisStream()
{
    return new VorbisStream();
}

CreateAudioStreamDecoder* gCreateDecoder = &NewVorbisStream;
}

bool VorbisStream::Init(const unsigned char*, int)
{
    return false;
}

int VorbisStream::Read(char*, int, int*)
{
    return 0;
}

void VorbisStream::Rewind()
{
}

double VorbisStream::GetTimePosition() const
{
    return 0.0;
}

void VorbisStream::SetTimePosition(double)
{
}

void VorbisStream::Cleanup()
{
}

bool VorbisStream::Decompress(const unsigned char*, int, std::vector<UInt8>&, int&, int&)
{
    return false;
}

bool VorbisStream::CalculateLengthAndFrequency(const unsigned char*, int, float&, int&)
{
    return false;
}

void SetAudioStreamDecoderFactory(CreateAudioStreamDecoder* create)
{
    gCreateDecoder = create != nullptr ? create : &NewVorbisStream;
}

AudioStreamDecoder* NewAudioStreamDecoder()
{
    return gCreateDecoder();
}
