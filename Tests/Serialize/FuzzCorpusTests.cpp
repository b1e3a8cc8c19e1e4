#include <gtest/gtest.h>

#include "Tests/Support/FuzzCorpus.h"

#include <string>

#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TestProgram.h"
#include "Tests/Serialize/Support/SerializeFuzzTargets.h"

namespace
{
typedef void FuzzEntry(const UInt8* data, size_t size);

// Each seed, every truncation of it and a byte flipped at every position: a deterministic
// sweep of the damage a file can take, replayed through the fuzz entry point.
void Sweep(FuzzEntry* entry, const std::vector<std::vector<UInt8>>& seeds)
{
    LogCapture quiet;
    for (const std::vector<UInt8>& seed : seeds)
    {
        entry(seed.data(), seed.size());
        for (size_t length = 0; length < seed.size(); ++length)
        {
            std::vector<UInt8> cut(seed.begin(), seed.begin() + length);
            entry(cut.data(), cut.size());
        }
        for (size_t i = 2; i < seed.size(); ++i)
        {
            for (UInt8 value : {(UInt8)0xFF, (UInt8)0x80, (UInt8)(seed[i] ^ 1)})
            {
                std::vector<UInt8> flipped = seed;
                flipped[i] = value;
                entry(flipped.data(), flipped.size());
            }
        }
        quiet.Clear();
        Halvo::NoteTestProgress();
    }
}

// The inputs the fuzzer kept, as they are.
void Replay(FuzzEntry* entry, const std::string& folder)
{
    LogCapture quiet;
    ReplayFuzzCorpus(folder, entry);
}
}

TEST(SerializeFuzzCorpus, ReadTypeTreeSurvivesDamagedTrees)
{
    Sweep(&SerializeFuzz::ReadTypeTreeInput, SerializeFuzz::TypeTreeSeeds());
    Replay(&SerializeFuzz::ReadTypeTreeInput, "Serialize/corpus/read_type_tree");
}

TEST(SerializeFuzzCorpus, SafeReaderSurvivesDamagedTreesAndData)
{
    Sweep(&SerializeFuzz::SafeReadInput, SerializeFuzz::SafeReadSeeds());
    Replay(&SerializeFuzz::SafeReadInput, "Serialize/corpus/safe_binary_read");
}
