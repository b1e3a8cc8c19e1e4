#include "Tools/DataBuilder/GameAssets.h"

#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace
{
// One partial of an impact: a sine at a share of the base pitch, fading with its own time.
struct ImpactPartial
{
    float pitchRatio;
    float level;
    float decaySeconds;
};

struct ImpactRecipe
{
    const char* name;
    float baseHertz;
    ImpactPartial partials[3];
    // The strike's noise: how loud and how fast it dies, and how dull (a one-pole low-pass's share).
    float noiseLevel;
    float noiseDecaySeconds;
    float noiseSmoothing;
};

const ImpactRecipe kImpactRecipes[] = {
    {"Piece Hit", 760.0f, {{1.0f, 1.0f, 0.018f}, {2.76f, 0.35f, 0.008f}, {5.4f, 0.12f, 0.004f}}, 0.5f, 0.003f, 0.6f},
    {"Board Hit", 170.0f, {{1.0f, 1.0f, 0.06f}, {2.3f, 0.45f, 0.03f}, {4.1f, 0.2f, 0.015f}}, 0.7f, 0.008f, 0.15f},
};

// Takes sit this far apart in pitch.
const float kImpactTakeRatios[2] = {1.0f, 1.12f};

// The strike's noise comes from a fixed generator, so that every build writes the same clips.
UInt32 NextImpactNoise(UInt32& state)
{
    state = state * 1664525u + 1013904223u;
    return state;
}

// Scales the wave to the peak and makes a mono 16-bit clip of it.
AudioClip* NewPCMClip(const std::string& name, const std::vector<double>& wave, int frequency, float seconds, float peakShare)
{
    double peak = 0.0;
    for (double value : wave)
        peak = std::max(peak, std::fabs(value));
    const double gain = peak > 0.0 ? double(peakShare) * 32767.0 / peak : 0.0;
    std::vector<SInt16> samples(wave.size());
    for (size_t i = 0; i < wave.size(); ++i)
        samples[i] = SInt16(std::lround(wave[i] * gain));

    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    clip->Reset();
    clip->SetName(name);
    clip->SetData(AudioClip::kFormatMono16, frequency, int(samples.size() * sizeof(SInt16)), seconds, samples.data());
    return clip;
}

AudioClip* SynthesiseImpact(const ImpactRecipe& recipe, int take)
{
    const int frames = int(kImpactClipSeconds * float(kImpactClipFrequency));
    const double rate = double(kImpactClipFrequency);
    const double base = double(recipe.baseHertz) * double(kImpactTakeRatios[take]);
    std::vector<double> wave(size_t(frames), 0.0);
    UInt32 noiseState = 0x9E3779B9u + UInt32(take);
    double smoothedNoise = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / rate;
        double value = 0.0;
        for (const ImpactPartial& partial : recipe.partials)
            value += partial.level * std::exp(-t / partial.decaySeconds) * std::sin(2.0 * M_PI * base * partial.pitchRatio * t);
        const double noise = double(NextImpactNoise(noiseState) >> 8) / double(1u << 24) * 2.0 - 1.0;
        smoothedNoise += (noise - smoothedNoise) * recipe.noiseSmoothing;
        value += recipe.noiseLevel * std::exp(-t / recipe.noiseDecaySeconds) * smoothedNoise;
        // A millisecond's rise and a five-millisecond fall keep both ends free of clicks.
        const double rise = std::min(1.0, t / 0.001);
        const double fall = std::min(1.0, double(frames - 1 - i) / (0.005 * rate));
        wave[size_t(i)] = value * rise * fall;
    }
    return NewPCMClip(std::string(recipe.name) + " " + std::to_string(take + 1), wave, kImpactClipFrequency, kImpactClipSeconds, kImpactClipPeak);
}

// A brass-like note: the first harmonics at falling levels, a short attack, a fade with the time
// given and a short release.
double FanfareNote(double hertz, double t, double length, double fadeSeconds)
{
    if (t < 0.0 || t >= length)
        return 0.0;
    const double attack = std::min(1.0, t / 0.02) * std::exp(-t / fadeSeconds);
    const double release = std::min(1.0, (length - t) / 0.06);
    double value = 0.0;
    for (int harmonic = 1; harmonic <= 5; ++harmonic)
        value += std::sin(2.0 * M_PI * hertz * harmonic * t) / double(harmonic);
    return value * attack * release;
}
}

AudioClip* NewGoalSound()
{
    const int frames = int(kGoalSoundSeconds * float(kGoalSoundFrequency));
    const double rate = double(kGoalSoundFrequency);
    const double step = double(kGoalFanfareNoteSeconds);
    std::vector<double> wave(size_t(frames), 0.0);
    UInt32 noiseState = 0x5EED601Au;
    double roar = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / rate;
        double value = 0.0;
        // Three rising notes, the last held over the others as a chord to the end.
        for (int note = 0; note < 3; ++note)
        {
            const double start = step * note;
            const double length = note == 2 ? double(kGoalSoundSeconds) - start : step;
            value += FanfareNote(kGoalFanfareHertz[note], t - start, length, note == 2 ? 0.45 : 1.0);
        }
        const double chord = double(kGoalSoundSeconds) - 3.0 * step;
        value += 0.6 * FanfareNote(kGoalFanfareHertz[0], t - 3.0 * step, chord, 0.35);
        value += 0.6 * FanfareNote(kGoalFanfareHertz[1], t - 3.0 * step, chord, 0.35);
        // The crowd: dull noise swelling after the first notes and dying away with the chord.
        const double noise = double(NextImpactNoise(noiseState) >> 8) / double(1u << 24) * 2.0 - 1.0;
        roar += (noise - roar) * 0.08;
        const double swell = std::min(1.0, t / 0.5) * std::exp(-std::max(0.0, t - 0.7) / 0.5);
        value += 3.0 * swell * roar;
        const double fall = std::min(1.0, double(frames - 1 - i) / (0.005 * rate));
        wave[size_t(i)] = value * fall;
    }
    return NewPCMClip("Goal", wave, kGoalSoundFrequency, kGoalSoundSeconds, kGoalSoundPeak);
}

std::vector<AudioClip*> NewImpactClips(ImpactSound sound)
{
    std::vector<AudioClip*> clips;
    for (int take = 0; take < 2; ++take)
        clips.push_back(SynthesiseImpact(kImpactRecipes[sound == kBoardImpact ? 1 : 0], take));
    return clips;
}
