#pragma once
// The engine's small random generator for effects that must repeat run for run: one 32-bit state
// stepped as a linear congruence, 15 bits a draw. Each user keeps its own, so that the draws of
// one never move another's sequence.
#include <cstdint>

class Rand
{
public:
    constexpr explicit Rand(uint32_t seed = 0) : m_State(seed) {}

    // 0 to 32767.
    uint32_t Get()
    {
        m_State = m_State * 214013u + 2531011u;
        return (m_State >> 16) & 32767u;
    }
    // 0 to 1, both included.
    float GetFloat() { return float(Get()) * (1.0f / 32767.0f); }

    void SetSeed(uint32_t seed) { m_State = seed; }
    uint32_t GetState() const { return m_State; }

private:
    uint32_t m_State;
};
