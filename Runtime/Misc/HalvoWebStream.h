#pragma once
// The streamed web data file: several asset files packed behind a small header into one LZMA
// body, unpacked while the download arrives so that its first levels can be used before the rest
// has come. A web request feeds it all the bytes received so far each time more arrive.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Mutex.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The signature the file starts with, zero byte included.
extern const char kHalvoWebSignature[];
// Error texts of a stream.
extern const char kHalvoWebErrInvalid[];
extern const char kHalvoWebErrMemory[];

// The decompressed body never grows past this, whatever the file says its size is.
const size_t kMaxWebStreamBodySize = size_t(256) << 20;

// What the header says. Rows two to five are kept as read; nothing here depends on them.
struct HalvoWebStreamHeader
{
    struct Level
    {
        SInt32 first;
        // Decompressed body bytes after which the level is complete.
        SInt32 levelEnd;
    };

    SInt32 formatVersion = 0;
    std::string playerVersion;
    std::string engineVersion;
    SInt32 byteSize = 0;
    SInt32 dataOffset = 0;
    SInt32 levelsRequired = 0;
    std::vector<Level> levels;
    // The whole header, every level included, has been read.
    bool parsed = false;

    // How far an unfinished parse got: the received bytes are offered again with every chunk,
    // and only the new ones are read.
    int parseStep = 0;
    size_t parseOffset = 0;
    size_t scannedTo = 0;
    SInt32 levelCount = 0;
};

// Parses begin..end, which start at the file's first byte, into the header: 0 when the header is
// complete and valid, 1 when the bytes end before it does (call again with more), 2 when they
// are no such file or the header is invalid. A header that answered 1 resumes where it stopped
// when given the same bytes and more.
int ParseStreamHeader(HalvoWebStreamHeader& header, const UInt8* begin, const UInt8* end);

// The packed files whose bytes are complete, by name.
class DecompressedDataFile
{
public:
    struct Data
    {
        SInt32 size;
        const UInt8* data;
    };
    typedef std::map<std::string, Data> Files;

    DecompressedDataFile() = default;
    virtual ~DecompressedDataFile() = default;
    DecompressedDataFile(const DecompressedDataFile&) = delete;
    DecompressedDataFile& operator=(const DecompressedDataFile&) = delete;

    const Files& GetFiles() const { return m_Files; }

protected:
    Files m_Files;
};

// The body decompressed incrementally by liblzma's LZMA-alone decoder into a buffer that grows
// as data comes. It keeps positions, never pointers into the bytes it is fed, so the caller may
// move them between calls.
class DecompressedLZMAFile : public DecompressedDataFile
{
public:
    enum FeedResult
    {
        kFeedOK,
        kFeedDecodeError,
        kFeedOutOfMemory,
    };

    DecompressedLZMAFile();
    ~DecompressedLZMAFile() override;

    // -1 for fewer than 13 body bytes, 1 for coder properties the decoder refuses, 2 when the
    // stated body size is beyond what is decompressed, 0 when ready.
    int Init(const UInt8* body, size_t length);
    // Decodes the body bytes not yet consumed (body holds everything received so far); final
    // says no more will come, so a body that stops early is an error then.
    FeedResult Feed(const UInt8* body, size_t length, bool final);
    // Rebuilds the table from the decompressed bytes: true when every entry was read, false
    // while the table itself is not yet complete (the entries read so far stay).
    bool LoadFiles();

    size_t GetTotal() const { return m_Total; }
    size_t GetInputPosition() const { return m_InputPosition; }
    const UInt8* GetOutput() const { return m_Output; }

private:
    bool Grow();

    struct Decoder;
    std::unique_ptr<Decoder> m_Decoder;
    size_t m_InputPosition;
    size_t m_Total;
    UInt8* m_Output;
    size_t m_Capacity;
    // The stated size, or kMaxWebStreamBodySize when the file leaves it open.
    size_t m_Limit;
    bool m_SizeKnown;
    bool m_Ended;
};

// One web data file as it arrives, shared by the request that downloads it and the asset
// bundle made from it.
class HalvoWebStream
{
public:
    HalvoWebStream();
    ~HalvoWebStream();
    HalvoWebStream(const HalvoWebStream&) = delete;
    HalvoWebStream& operator=(const HalvoWebStream&) = delete;

    void Retain();
    // Frees the stream when the count falls to 0 or below.
    void Release();

    // data holds every byte received so far, from the start of the file; final is set by the
    // last call, after a completed download. Runs on the request thread.
    void UpdateProgress(const UInt8* data, size_t size, bool final);

    // The decompressor's table, or null before the body has started.
    const DecompressedDataFile* GetCompressedFile() const { return m_Decompressor.get(); }
    const HalvoWebStreamHeader& GetHeader() const { return m_Header; }

    // Read by the main thread at any time.
    bool IsComplete() const { return m_Complete; }
    const char* GetError() const { return m_Error; }
    int GetLevelsDone() const { return m_LevelsDone; }

    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int instanceID) { m_AssetBundleInstanceID = instanceID; }

    // Streams alive in the process, for the tests' leak checks.
    static int GetLiveCount();

private:
    HalvoWebStreamHeader m_Header;
    std::unique_ptr<DecompressedLZMAFile> m_Decompressor;
    std::atomic<int> m_LevelsDone;
    std::atomic<bool> m_Complete;
    std::atomic<const char*> m_Error;
    int m_RefCount;
    Mutex m_RefCountMutex;
    int m_AssetBundleInstanceID;
};
