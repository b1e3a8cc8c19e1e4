#pragma once
// Reads the wave files the player's runs record, as a listener's tools would: float or 16-bit
// samples, in a plain or an extensible format chunk.
#include <string>
#include <vector>

struct WaveFile
{
    int frequency = 0;
    int channels = 0;
    // The samples as floats in [-1, 1], channels interleaved, and the first channel alone.
    std::vector<float> samples;
    std::vector<float> left;
    // The frames the header says the data holds.
    size_t declaredFrames = 0;
};

// False with a reason for anything else, or a file whose chunks run past its end.
bool ReadWaveFile(const std::string& path, WaveFile& wave, std::string& error);
