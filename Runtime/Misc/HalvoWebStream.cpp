/*
 * Reads a web data file while it is still downloading: parses the header, decompresses the LZMA
 * body into one growing buffer and lists the files packed in it. UpdateProgress expects everything
 * received so far, from the first byte, on each call; the header and the decompressor remember how
 * far they have read and go on from there. Once an error is set, later calls do nothing. The file
 * table points into the output buffer, so its entries are good only while the decompressor lives
 * and until the buffer next grows.
 */
#include "Runtime/Misc/HalvoWebStream.h"

#include "Runtime/Utilities/LogAssert.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

const char kHalvoWebSignature[] = "HalvoWeb";
const char kHalvoWebErrInvalid[] = "Invalid Halvo Web File.";
const char kHalvoWebErrMemory[] = "Failed to decompress web stream because of insufficent memory.";

namespace
{
// The LZMA-alone header: five bytes of coder properties, then the body size, 64-bit little-endian.
const size_t kLZMAHeaderSize = 13;
// The decoder's own memory (probabilities and dictionary): a file asking for more is refused.
const uint64_t kDecoderMemoryLimit = uint64_t(192) << 20;
// The first output buffer; it doubles as the body comes.
const size_t kFirstOutputCapacity = size_t(64) << 10;

// Counts streams between constructor and destructor; atomic because streams may come and go on
// different threads.
std::atomic<int> s_LiveStreams{0};

// Bytes are widened to unsigned before shifting, so a high first byte does not overflow a signed
// int. The bytes 0, 0, 1, 2 read as 258.
SInt32 ReadBigEndian32(const UInt8* bytes)
{
    return SInt32(UInt32(bytes[0]) << 24 | UInt32(bytes[1]) << 16 | UInt32(bytes[2]) << 8 | UInt32(bytes[3]));
}

// Parse steps, in file order.
enum
{
    kStepSignature,
    kStepFormatVersion,
    kStepPlayerVersion,
    kStepEngineVersion,
    kStepByteSize,
    kStepDataOffset,
    kStepLevelsRequired,
    kStepLevelCount,
    kStepLevels,
    kStepDone,
};

void RestartParse(HalvoWebStreamHeader& header)
{
    header = HalvoWebStreamHeader();
}
}

// Answers 0 when the header is complete, 1 when more bytes are needed and 2 when it is invalid.
// parseStep names the next field and parseOffset its first byte; a field is consumed only when
// whole, so after a 1 the next call repeats that same step. The buffer may have moved between
// calls, but it must start with the same bytes.
int ParseStreamHeader(HalvoWebStreamHeader& header, const UInt8* begin, const UInt8* end)
{
    const size_t size = begin != nullptr && end > begin ? size_t(end - begin) : 0;
    // Fewer bytes than an earlier call read cannot continue that parse.
    if (size < header.parseOffset || size < header.scannedTo)
        RestartParse(header);
    if (header.parsed)
        return 0;

    // A zero-terminated text from the parse offset; false while its zero byte has not come.
    auto readText = [&](std::string& text) {
        // Bytes already searched for the zero are not searched again: if "Halvo" came first,
        // scannedTo is 5 and the next call looks from byte 5.
        const size_t from = std::max(header.parseOffset, header.scannedTo);
        const void* zero = from < size ? std::memchr(begin + from, 0, size - from) : nullptr;
        if (zero == nullptr)
        {
            header.scannedTo = size;
            return false;
        }
        // Measured from the start of the text, not from where this search began. "HalvoWeb" at
        // offset 0 has length 8, and parsing goes on at 9, past the zero.
        const size_t length = size_t(static_cast<const UInt8*>(zero) - begin) - header.parseOffset;
        text.assign(reinterpret_cast<const char*>(begin + header.parseOffset), length);
        header.parseOffset += length + 1;
        header.scannedTo = header.parseOffset;
        return true;
    };
    auto readInt = [&](SInt32& value) {
        // The subtraction cannot wrap: parseOffset never passes size, since a shorter buffer
        // restarts the parse at the top.
        if (size - header.parseOffset < 4)
            return false;
        value = ReadBigEndian32(begin + header.parseOffset);
        header.parseOffset += 4;
        header.scannedTo = header.parseOffset;
        return true;
    };

    while (header.parseStep != kStepDone)
    {
        switch (header.parseStep)
        {
        case kStepSignature:
        {
            std::string signature;
            if (!readText(signature))
                return 1;
            if (signature != kHalvoWebSignature)
            {
                RestartParse(header);
                return 2;
            }
            break;
        }
        case kStepFormatVersion:
            if (!readInt(header.formatVersion))
                return 1;
            break;
        case kStepPlayerVersion:
            if (!readText(header.playerVersion))
                return 1;
            break;
        case kStepEngineVersion:
            if (!readText(header.engineVersion))
                return 1;
            break;
        case kStepByteSize:
            if (!readInt(header.byteSize))
                return 1;
            break;
        case kStepDataOffset:
            if (!readInt(header.dataOffset))
                return 1;
            break;
        case kStepLevelsRequired:
            if (!readInt(header.levelsRequired))
                return 1;
            break;
        // The last single integer, so the values are checked together here. The count must reach
        // levelsRequired, which may not be negative, so it cannot be negative either.
        case kStepLevelCount:
            if (!readInt(header.levelCount))
                return 1;
            // The body's place is an offset from the file's start: a negative one would point
            // before the received bytes.
            if (header.dataOffset < 0 || header.levelsRequired < 0 || header.levelCount < header.levelsRequired)
            {
                RestartParse(header);
                return 2;
            }
            break;
        case kStepLevels:
            // Counts by what the vector already holds: levels read before the bytes ran out are
            // kept, and the next call goes on with the first missing one.
            while (SInt32(header.levels.size()) < header.levelCount)
            {
                if (size - header.parseOffset < 8)
                    return 1;
                HalvoWebStreamHeader::Level level;
                level.first = ReadBigEndian32(begin + header.parseOffset);
                level.levelEnd = ReadBigEndian32(begin + header.parseOffset + 4);
                if (level.first < 0 || level.levelEnd < 0)
                {
                    RestartParse(header);
                    return 2;
                }
                header.parseOffset += 8;
                header.scannedTo = header.parseOffset;
                header.levels.push_back(level);
            }
            break;
        }
        // The breaks above leave only the switch, so this is reached once the current field or
        // list has been read whole.
        header.parseStep += 1;
    }
    header.parsed = true;
    return 0;
}

// DecompressedLZMAFile

struct DecompressedLZMAFile::Decoder
{
    // The library wants a stream initialised this way before its first use. The destructor frees
    // the library's memory, so resetting the pointer is enough on each failure path.
    lzma_stream stream = LZMA_STREAM_INIT;
    ~Decoder() { lzma_end(&stream); }
};

DecompressedLZMAFile::DecompressedLZMAFile()
    : m_InputPosition(0)
    , m_Total(0)
    , m_Output(nullptr)
    , m_Capacity(0)
    , m_Limit(0)
    , m_SizeKnown(false)
    , m_Ended(false)
{
}

DecompressedLZMAFile::~DecompressedLZMAFile()
{
    std::free(m_Output);
}

// Answers 0 when ready, -1 when the 13 header bytes have not all come and the caller may try
// again, 1 when the header is not accepted and 2 when the size or the buffer is too much.
int DecompressedLZMAFile::Init(const UInt8* body, size_t length)
{
    if (body == nullptr || length < kLZMAHeaderSize)
        return -1;
    m_Decoder.reset(new Decoder());
    if (lzma_alone_decoder(&m_Decoder->stream, kDecoderMemoryLimit) != LZMA_OK)
    {
        m_Decoder.reset();
        return 1;
    }
    // The size field is eight bytes, of which only the low four count: the high four may hold
    // anything. All eight set is the layout's own mark of a size left open, ended by a marker.
    UInt8 header[kLZMAHeaderSize];
    // A copy, because the size bytes may be rewritten and the received body is read-only.
    std::memcpy(header, body, kLZMAHeaderSize);
    bool open = true;
    for (size_t i = 5; i < kLZMAHeaderSize; ++i)
        open = open && header[i] == 0xFF;
    uint64_t size = UINT64_MAX;
    if (!open)
    {
        // The low byte comes first, unlike the big-endian integers elsewhere in the format: 0, 0,
        // 1, 0 is 65536.
        size = uint64_t(header[5]) | uint64_t(header[6]) << 8 | uint64_t(header[7]) << 16 | uint64_t(header[8]) << 24;
        // The decoder reads the size itself: it is handed the four bytes that count.
        std::memset(header + 9, 0, 4);
    }
    // The header alone: the decoder checks the properties and sets up its dictionary now. It
    // reads nothing while it has no room to write, though the header gives it nothing to write.
    UInt8 room;
    m_Decoder->stream.next_in = header;
    m_Decoder->stream.avail_in = kLZMAHeaderSize;
    m_Decoder->stream.next_out = &room;
    m_Decoder->stream.avail_out = 1;
    // The header counts as accepted only when all 13 bytes were taken and the spare byte was left
    // unwritten.
    if (lzma_code(&m_Decoder->stream, LZMA_RUN) != LZMA_OK || m_Decoder->stream.avail_in != 0 || m_Decoder->stream.avail_out != 1)
    {
        m_Decoder.reset();
        return 1;
    }
    m_SizeKnown = !open;
    // Compared while still 64 bits wide, before narrowing to size_t. The printed size is capped
    // because the format takes an int.
    if (m_SizeKnown && size > kMaxWebStreamBodySize)
    {
        printf_console("Could not allocate decompress buffer (size %d)\n", int(std::min<uint64_t>(size, INT32_MAX)));
        m_Decoder.reset();
        return 2;
    }
    // With an open size the limit is only a ceiling, and Feed reports a body that needs more room
    // as out of memory.
    m_Limit = m_SizeKnown ? size_t(size) : kMaxWebStreamBodySize;
    // Feed is given the body from its start again, so the header already handed over has to be
    // skipped.
    m_InputPosition = kLZMAHeaderSize;
    m_Total = 0;
    // A stated size of zero is finished at once, and Feed then returns before it calls the
    // decoder.
    m_Ended = m_SizeKnown && m_Limit == 0;
    m_Capacity = std::min(m_Limit, kFirstOutputCapacity);
    // At least one byte, so that an empty body still has a buffer to point at.
    m_Output = static_cast<UInt8*>(std::malloc(std::max<size_t>(m_Capacity, 1)));
    if (m_Output == nullptr)
    {
        printf_console("Could not allocate decompress buffer (size %d)\n", int(m_Capacity));
        m_Decoder.reset();
        return 2;
    }
    return 0;
}

// Doubles the buffer up to the limit: a stated size of 100 KiB goes from 64 KiB straight to 100.
// False means that the limit is reached or that the memory could not be had; the old buffer then
// stays in place.
bool DecompressedLZMAFile::Grow()
{
    if (m_Capacity >= m_Limit)
        return false;
    const size_t capacity = std::min(m_Limit, std::max(m_Capacity * 2, kFirstOutputCapacity));
    UInt8* output = static_cast<UInt8*>(std::realloc(m_Output, capacity));
    if (output == nullptr)
        return false;
    // The table points into the buffer: it follows it.
    for (Files::iterator it = m_Files.begin(); it != m_Files.end(); ++it)
        it->second.data = output + (it->second.data - m_Output);
    m_Output = output;
    m_Capacity = capacity;
    return true;
}

// Decodes as much as the bytes so far allow. The body is passed from its start each time, and
// m_InputPosition tells how much of it the decoder has already taken. Set final only with the last
// bytes: a body that has not ended by then is an error.
DecompressedLZMAFile::FeedResult DecompressedLZMAFile::Feed(const UInt8* body, size_t length, bool final)
{
    if (m_Output == nullptr || m_Decoder == nullptr)
    {
        printf_console("Decompress buffer is null!\n");
        return kFeedDecodeError;
    }
    if (m_Ended)
        return kFeedOK;
    lzma_stream& stream = m_Decoder->stream;
    const size_t available = length > m_InputPosition ? length - m_InputPosition : 0;
    stream.next_in = available > 0 ? body + m_InputPosition : nullptr;
    stream.avail_in = available;
    for (;;)
    {
        if (m_Total == m_Capacity && !Grow())
        {
            // A stated size is reached: everything the file holds is out.
            if (m_SizeKnown)
            {
                m_Ended = true;
                break;
            }
            return kFeedOutOfMemory;
        }
        // Set anew each round, since Grow may have moved the buffer.
        stream.next_out = m_Output + m_Total;
        stream.avail_out = m_Capacity - m_Total;
        const size_t inBefore = stream.avail_in;
        const size_t outBefore = stream.avail_out;
        const lzma_ret result = lzma_code(&stream, final ? LZMA_FINISH : LZMA_RUN);
        // Both counts are updated before the result is looked at, so progress made in a call that
        // then fails or stalls is not lost.
        m_InputPosition += inBefore - stream.avail_in;
        m_Total += outBefore - stream.avail_out;
        if (result == LZMA_STREAM_END)
        {
            m_Ended = true;
            break;
        }
        // This result means only that no progress was possible. While the download runs, that is
        // missing input and decoding can go on later; at the end it falls through to the error
        // below.
        if (result == LZMA_BUF_ERROR && !final)
            break;
        if (result != LZMA_OK)
            return result == LZMA_MEM_ERROR || result == LZMA_MEMLIMIT_ERROR ? kFeedOutOfMemory : kFeedDecodeError;
        // Room left over means the input ran out first.
        if (stream.avail_out != 0)
            break;
    }
    if (m_SizeKnown && m_Total == m_Limit)
        m_Ended = true;
    // The download is over and the body stopped short of its end.
    if (final && !m_Ended)
        return kFeedDecodeError;
    return kFeedOK;
}

// Rebuilds the table from the start of the output: a count, then for each file a zero-terminated
// name, an offset and a size. Offsets count from the start of the decompressed data. False means
// the table itself is not all there yet, and the caller simply tries again with more output.
bool DecompressedLZMAFile::LoadFiles()
{
    m_Files.clear();
    size_t position = 0;
    auto readInt = [&](SInt32& value) {
        if (m_Total - position < 4)
            return false;
        value = ReadBigEndian32(m_Output + position);
        position += 4;
        return true;
    };
    SInt32 count = 0;
    if (!readInt(count))
        return false;
    // An entry reaching past the output so far is left out without failing. With 100 bytes out,
    // offset 80 and size 30 end at 110 and are skipped; a later call finds the file once 110 bytes
    // are there.
    for (SInt32 i = 0; i < count; ++i)
    {
        const void* zero = position < m_Total ? std::memchr(m_Output + position, 0, m_Total - position) : nullptr;
        if (zero == nullptr)
            return false;
        const size_t nameLength = size_t(static_cast<const UInt8*>(zero) - (m_Output + position));
        std::string name(reinterpret_cast<const char*>(m_Output + position), nameLength);
        position += nameLength + 1;
        SInt32 offset = 0, size = 0;
        if (!readInt(offset) || !readInt(size))
            return false;
        // Checked as unsigned sums: a negative offset must not slip under the total.
        if (offset >= 0 && size >= 0 && uint64_t(offset) + uint64_t(size) <= uint64_t(m_Total))
            m_Files.insert(std::make_pair(name, Data{size, m_Output + offset}));
    }
    return true;
}

// HalvoWebStream

HalvoWebStream::HalvoWebStream()
    : m_LevelsDone(0)
    , m_Complete(false)
    , m_Error(nullptr)
    , m_RefCount(0)
    , m_AssetBundleInstanceID(0)
{
    s_LiveStreams += 1;
}

HalvoWebStream::~HalvoWebStream()
{
    s_LiveStreams -= 1;
}

int HalvoWebStream::GetLiveCount()
{
    return s_LiveStreams;
}

// The count starts at 0, so a creator that wants to keep the stream must retain it too: otherwise
// the first Retain and Release pair made by someone else deletes it.
void HalvoWebStream::Retain()
{
    ScopedLock lock(m_RefCountMutex);
    m_RefCount += 1;
}

void HalvoWebStream::Release()
{
    bool last = false;
    {
        ScopedLock lock(m_RefCountMutex);
        m_RefCount -= 1;
        last = m_RefCount <= 0;
    }
    // Deleted only after the lock is gone, because the mutex is a member and must not be destroyed
    // while held.
    if (last)
        delete this;
}

void HalvoWebStream::UpdateProgress(const UInt8* data, size_t size, bool final)
{
    if (data == nullptr || size < 1 || m_Error != nullptr)
        return;
    if (!m_Header.parsed)
    {
        const int parsed = ParseStreamHeader(m_Header, data, data + size);
        if (parsed == 2)
            m_Error = kHalvoWebErrInvalid;
        // An answer of 1 just waits for more bytes. When the header is complete, the same call
        // goes on to whatever part of the body has come.
        if (parsed != 0)
            return;
    }
    const size_t dataOffset = size_t(m_Header.dataOffset);
    // Until the body begins, the pointer is held at the end of the received bytes and the length
    // is 0, so neither runs past the buffer.
    const UInt8* body = data + std::min(dataOffset, size);
    const size_t bodyLength = size > dataOffset ? size - dataOffset : 0;
    // One call may finish several levels, as when the whole file arrives at once.
    while (m_LevelsDone < SInt32(m_Header.levels.size()))
    {
        if (m_Decompressor == nullptr)
        {
            std::unique_ptr<DecompressedLZMAFile> decompressor(new DecompressedLZMAFile());
            // A result of -1 sets no error: the unused decompressor is dropped, and the next call
            // makes another with more bytes.
            const int result = decompressor->Init(body, bodyLength);
            if (result == 1)
                m_Error = kHalvoWebErrInvalid;
            else if (result == 2)
                m_Error = kHalvoWebErrMemory;
            if (result != 0)
                return;
            m_Decompressor = std::move(decompressor);
        }
        const DecompressedLZMAFile::FeedResult fed = m_Decompressor->Feed(body, bodyLength, final);
        if (fed == DecompressedLZMAFile::kFeedOutOfMemory)
        {
            m_Error = kHalvoWebErrMemory;
            return;
        }
        // There is no return here: output made before the fault remains, so a level that ends
        // within it is still counted below.
        if (fed == DecompressedLZMAFile::kFeedDecodeError)
            m_Error = kHalvoWebErrInvalid;
        const SInt32 levelEnd = m_Header.levels[size_t(m_LevelsDone)].levelEnd;
        // The level end is measured in decompressed bytes. Until that many are out and the table
        // reads whole, the level waits for the next call.
        if (m_Decompressor->GetTotal() < size_t(levelEnd) || !m_Decompressor->LoadFiles())
            return;
        m_LevelsDone += 1;
        // True as soon as the required levels are done, even if others follow. With 1 required of
        // 3, the stream is complete after the first, and later calls go on to add the rest.
        m_Complete = m_LevelsDone >= m_Header.levelsRequired;
    }
}
