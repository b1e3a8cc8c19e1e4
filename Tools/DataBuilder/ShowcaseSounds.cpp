#include "Tools/DataBuilder/SampleBundle.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/AssetWriter/CompressedAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
AudioClip* NewShowcaseClip(const std::string& name)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    clip->Reset();
    clip->SetName(name);
    return clip;
}

// Rises over 20 ms and falls over the last 60 ms, so that a note starts and ends without a click.
double NoteEnvelope(double t, double length)
{
    return std::min(1.0, t / 0.02) * std::min(1.0, std::max(0.0, length - t) / 0.06);
}
}

AudioClip* NewShowcasePhraseClip()
{
    const int channels = 2;
    const int noteFrames = int(kSamplePhraseNoteSeconds * float(kSamplePhraseFrequency));
    std::vector<SInt16> samples;
    samples.reserve(size_t(2 * noteFrames * channels));
    for (const float hertz : kSamplePhraseHertz)
    {
        for (int i = 0; i < noteFrames; ++i)
        {
            const double t = double(i) / double(kSamplePhraseFrequency);
            const double value = kSamplePhraseLevel * NoteEnvelope(t, kSamplePhraseNoteSeconds) * std::sin(2.0 * M_PI * hertz * t);
            // The second channel a little softer: the phrase is heard as stereo.
            samples.push_back(SInt16(std::lround(32767.0 * value)));
            samples.push_back(SInt16(std::lround(32767.0 * 0.8 * value)));
        }
    }
    AudioClip* clip = NewShowcaseClip(kShowcasePhraseClipName);
    MP3Encoding encoding;
    encoding.variableBitRate = true;
    std::string error;
    const std::vector<UInt8> mp3 = EncodeMP3(samples, channels, kSamplePhraseFrequency, encoding);
    if (!SetMP3ClipData(*clip, mp3, 2.0f * kSamplePhraseNoteSeconds, error))
    {
        DestroyObject(clip);
        return nullptr;
    }
    return clip;
}

AudioClip* NewTestSoundClip(const std::string& name, const SampleTestSound& sound, std::string& error)
{
    AudioClip* clip = NewShowcaseClip(name);
    clip->SetDecompressOnLoad(sound.decompressOnLoad);
    const std::string what = "the sound file '" + sound.file + "' for '" + name + "'";
    const bool ogg = sound.bytes.size() >= 4 && std::memcmp(sound.bytes.data(), "OggS", 4) == 0;
    // An empty file is neither Ogg Vorbis nor MP3: that is all there is to say of it.
    if (sound.bytes.empty())
        error = what + " is empty";
    else if (ogg)
    {
        if (clip->SetOggVorbis(sound.bytes.data(), int(sound.bytes.size())))
            return clip;
        error = what + " cannot be read as Ogg Vorbis";
    }
    else if (!SetRawMP3ClipData(*clip, sound.bytes, error))
        error = what + ": " + error;
    // MP3 the player would play nothing of is no test of it.
    else if (!NativeClipHasSound(*clip, error, &sound.bytes))
        error = what + " " + error;
    else
        return clip;
    DestroyObject(clip);
    return nullptr;
}

AudioClip* NewShowcaseChimeClip()
{
    const int frames = int(kSampleChimeSeconds * float(kSampleChimeFrequency));
    std::vector<SInt16> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / double(kSampleChimeFrequency);
        // A struck bell: the note and a quieter octave, dying away.
        const double ring = std::sin(2.0 * M_PI * kSampleChimeHertz * t) + 0.2 * std::sin(4.0 * M_PI * kSampleChimeHertz * t);
        const double value = 0.5 * NoteEnvelope(t, kSampleChimeSeconds) * std::exp(-t / 0.35) * ring;
        samples[size_t(i)] = SInt16(std::lround(32767.0 * value));
    }
    AudioClip* clip = NewShowcaseClip(kShowcaseChimeClipName);
    const std::vector<UInt8> ogg = EncodeOggVorbis(samples, 1, kSampleChimeFrequency, 0.4f);
    if (!clip->SetOggVorbis(ogg.data(), int(ogg.size())))
    {
        DestroyObject(clip);
        return nullptr;
    }
    return clip;
}
