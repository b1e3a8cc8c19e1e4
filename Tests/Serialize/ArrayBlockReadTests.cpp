#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <unistd.h>

#include "Runtime/Serialize/FileCacher.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace SerializeTest;

// Arrays of plain values are read in bulk, straight into the container; these cases make the
// array start mid-block and run over many cache blocks, of memory and of a file, so the bulk
// copy has to stitch partial blocks, whole blocks read directly and a tail.
namespace
{
template <class Element>
struct Holder
{
    UInt8 m_Flag = 0;
    std::vector<Element> m_Items;
    int m_After = 0;
    DECLARE_SERIALIZE(Holder)
};
template <class Element>
template <class TransferFunction>
void Holder<Element>::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Flag);
    TRANSFER(m_Items);
    TRANSFER(m_After);
}

// Values whose bytes differ from each other, so a missed or doubled byte swap shows.
float Sample(int i, float*) { return (float)i * 1.25f + 0.1f; }
SInt16 Sample(int i, SInt16*) { return (SInt16)(i * 257 - 1000); }
UInt8 Sample(int i, UInt8*) { return (UInt8)(i * 7 + 1); }
Vector3f Sample(int i, Vector3f*) { return Vector3f((float)i + 0.5f, -(float)i * 3.0f, (float)i * 0.25f + 1.0f); }

bool Same(float a, float b) { return a == b; }
bool Same(SInt16 a, SInt16 b) { return a == b; }
bool Same(UInt8 a, UInt8 b) { return a == b; }
bool Same(const Vector3f& a, const Vector3f& b) { return a == b; }

struct BlockCase
{
    const char* name;
    bool fromFile;
    int blockSize;  // of the file cache; memory is read in its own 4096-byte blocks
    int prefix;     // stream bytes before the object
    bool swapped;   // written by a machine of the other byte order
};

std::ostream& operator<<(std::ostream& out, const BlockCase& c) { return out << c.name; }

class ArrayBlockReads : public ::testing::TestWithParam<BlockCase>
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTestFolder("arrayblocks");
        ASSERT_FALSE(m_Folder.empty());
        m_Path = m_Folder + "/stream";
    }
    void TearDown() override
    {
        std::remove(m_Path.c_str());
        rmdir(m_Folder.c_str());
    }

    std::unique_ptr<CacheBase> MakeCache(const std::vector<UInt8>& bytes)
    {
        const BlockCase& c = GetParam();
        if (!c.fromFile)
            return std::unique_ptr<CacheBase>(new MemoryCacherRead(bytes.data(), (int)bytes.size()));
        FILE* f = std::fopen(m_Path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        // Two blocks at most, so the reads also run through block eviction.
        return std::unique_ptr<CacheBase>(new FileCacherRead(m_Path, c.blockSize, 2));
    }

    // Writes count elements, then reads them back through both readers.
    template <class Element>
    void RoundTrip(int count)
    {
        const BlockCase& c = GetParam();
        SCOPED_TRACE(std::to_string(count) + " elements of " + SerializeTraits<Element>::GetTypeString(nullptr));
        Holder<Element> stored;
        stored.m_Flag = 0xA5;
        stored.m_After = 0x01020304;
        for (int i = 0; i < count; ++i)
            stored.m_Items.push_back(Sample(i, (Element*)nullptr));
        TypeTree tree = BuildTree(stored);
        std::vector<UInt8> bytes = WriteToBytes(stored, 0, c.prefix);
        if (c.swapped)
        {
            ASSERT_TRUE(SwapStreamByTree(tree, bytes, c.prefix));
        }
        const int flags = c.swapped ? kSwapEndianess : 0;
        const int size = (int)bytes.size() - c.prefix;

        for (int reader = 0; reader < 2; ++reader)
        {
            SCOPED_TRACE(reader == 0 ? "streamed reader" : "safe reader");
            LogCapture log;
            std::unique_ptr<CacheBase> cache = MakeCache(bytes);
            Holder<Element> read;
            read.m_Items.resize(3);
            int end = 0;
            if (reader == 0 && c.swapped)
                end = ReadWith<StreamedBinaryRead<true>>(read, *cache, flags, size);
            else if (reader == 0)
                end = ReadWith<StreamedBinaryRead<false>>(read, *cache, flags, size);
            else
            {
                SafeBinaryRead safe;
                safe.Init(tree, c.prefix, size, flags).InitRead(*cache, c.prefix, size);
                safe.Transfer(read, "Base");
                end = safe.GetCache().End();
                EXPECT_FALSE(safe.HasFailed());
            }
            EXPECT_EQ(log.Count(), 0u) << log.Messages().front();
            EXPECT_EQ(end, (int)bytes.size());
            EXPECT_EQ(read.m_Flag, 0xA5);
            EXPECT_EQ(read.m_After, 0x01020304);
            ASSERT_EQ(read.m_Items.size(), (size_t)count);
            int wrong = 0;
            for (int i = 0; i < count; ++i)
                wrong += Same(read.m_Items[i], stored.m_Items[i]) ? 0 : 1;
            EXPECT_EQ(wrong, 0);
        }
    }

    template <class Reader, class T>
    int ReadWith(T& data, CacheBase& cache, int flags, int size)
    {
        Reader reader;
        reader.Init(flags).InitRead(cache, GetParam().prefix, size);
        reader.Transfer(data, "Base");
        return reader.GetCache().End();
    }

    std::string m_Folder;
    std::string m_Path;
};
}

TEST_P(ArrayBlockReads, EveryElementArrivesOnceInOrder)
{
    for (int count : {0, 1, 37, 3000})
    {
        RoundTrip<float>(count);
        RoundTrip<Vector3f>(count);
        RoundTrip<SInt16>(count);
        RoundTrip<UInt8>(count);
    }
}

INSTANTIATE_TEST_SUITE_P(Caches, ArrayBlockReads,
    ::testing::Values(BlockCase{"MemoryNative", false, 0, 0, false}, BlockCase{"MemoryOddStartSwapped", false, 0, 13, true},
        BlockCase{"File64Native", true, 64, 0, false}, BlockCase{"File64OddStartNative", true, 64, 13, false},
        BlockCase{"File64OddStartSwapped", true, 64, 13, true}, BlockCase{"File60OddStartNative", true, 60, 13, false}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });
