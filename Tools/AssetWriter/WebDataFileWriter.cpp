/*
 * Builds a web data file in memory: an uncompressed header followed by a body holding a file table
 * and the files' bytes, compressed as one LZMA stream. BuildWebDataFile joins the steps, and the
 * level ends it puts in the header are positions in the decompressed body. TableSize is shared by
 * the body and the end positions, so it must match the table layout exactly. BuildAssetBundleFile
 * is separate and makes the bytes of an asset file that can be packed this way.
 */
#include "Tools/AssetWriter/WebDataFileWriter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <lzma.h>

namespace
{
// The value goes through an unsigned type so that the shifts are plain bit moves; 258 becomes 00
// 00 01 02.
void PutBigEndian32(std::vector<UInt8>& out, SInt32 value)
{
    const UInt32 bits = UInt32(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(UInt8(bits >> shift));
}

// The zero byte is the text's end mark, so the text must not contain one itself.
void PutText(std::vector<UInt8>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The object, and for a game object its components and its children's game objects.
void AddWithOwnedObjects(AssetFileWriter& writer, Object& object)
{
    // A parent is added before its components, and those before its children, depth first.
    writer.AddObject(object);
    if (!object.IsDerivedFrom(ClassID(GameObject)))
        return;
    Halvo::GameObject& gameObject = static_cast<Halvo::GameObject&>(object);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Halvo::Component* component = gameObject.GetComponentAtIndex(i))
            writer.AddObject(*component);
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Transform* child = transform->GetChild(i))
                if (child->GetGameObjectPtr() != nullptr)
                    AddWithOwnedObjects(writer, *child->GetGameObjectPtr());
}

// The count takes 4 bytes, and an entry takes its name, a zero byte and two 32-bit numbers. One
// file named "ab" gives 4 + 2 + 1 + 8 = 15.
size_t TableSize(const std::vector<WebDataPackedFile>& files)
{
    size_t size = 4;
    for (const WebDataPackedFile& file : files)
        size += file.name.size() + 1 + 8;
    return size;
}
}

// The table counts towards the positions: a single file "ab" of 10 bytes starts at 15 and ends at
// 25.
std::vector<SInt32> WebDataFileEnds(const std::vector<WebDataPackedFile>& files)
{
    std::vector<SInt32> ends;
    size_t position = TableSize(files);
    for (const WebDataPackedFile& file : files)
    {
        position += file.bytes.size();
        ends.push_back(SInt32(position));
    }
    return ends;
}

std::vector<UInt8> BuildWebDataBody(const std::vector<WebDataPackedFile>& files)
{
    std::vector<UInt8> body;
    PutBigEndian32(body, SInt32(files.size()));
    // The table's size is known beforehand, so offsets can be written before any file bytes are.
    size_t offset = TableSize(files);
    for (const WebDataPackedFile& file : files)
    {
        PutText(body, file.name);
        PutBigEndian32(body, SInt32(offset));
        PutBigEndian32(body, SInt32(file.bytes.size()));
        offset += file.bytes.size();
    }
    // The bytes must follow in the table's order, or the offsets above would point at other files.
    for (const WebDataPackedFile& file : files)
        body.insert(body.end(), file.bytes.begin(), file.bytes.end());
    return body;
}

std::vector<UInt8> CompressLZMAAlone(const std::vector<UInt8>& body, bool unknownSize, UInt32 preset)
{
    lzma_options_lzma options;
    // This function returns true on failure, unlike the calls that return LZMA_OK.
    if (lzma_lzma_preset(&options, preset))
        return {};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return {};
    std::vector<UInt8> out(body.size() + body.size() / 2 + 4096);
    stream.next_in = body.data();
    stream.avail_in = body.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret result;
    // LZMA_OK after LZMA_FINISH means that the output is full and more is to come. Resizing may
    // move the buffer, so next_out is set again from the number of bytes used.
    while ((result = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK)
    {
        const size_t used = out.size() - stream.avail_out;
        out.resize(out.size() * 2);
        stream.next_out = out.data() + used;
        stream.avail_out = out.size() - used;
    }
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    // 13 bytes is the length of the LZMA-alone header: one of properties, four of dictionary size
    // and eight of body size.
    if (result != LZMA_STREAM_END || out.size() < 13)
        return {};
    // The encoder leaves the size open and ends with a marker; a stated size is written over it.
    if (!unknownSize)
    {
        // The size is little-endian, unlike the numbers of the web header, and starts at byte 5;
        // 300 is written as 2C 01 and six zeros.
        const UInt64 size = body.size();
        for (int i = 0; i < 8; ++i)
            out[size_t(5 + i)] = UInt8(size >> (8 * i));
    }
    return out;
}

std::vector<UInt8> BuildWebDataHeader(const std::vector<SInt32>& levelEnds, int levelsRequired)
{
    // The data offset is the header's own length, which the offset's field is part of.
    std::vector<UInt8> header;
    PutText(header, "HalvoWeb");
    PutBigEndian32(header, 1);
    PutText(header, "1.0.1f3");
    PutText(header, "1.0.1f3");
    PutBigEndian32(header, 0);
    // Holds the place of the offset, written as 0 for now and filled in once the level table is
    // complete. With one level the field is at byte 33 and the header is 53 bytes long.
    const size_t offsetAt = header.size();
    PutBigEndian32(header, 0);
    PutBigEndian32(header, levelsRequired < 0 ? SInt32(levelEnds.size()) : levelsRequired);
    PutBigEndian32(header, SInt32(levelEnds.size()));
    for (size_t i = 0; i < levelEnds.size(); ++i)
    {
        PutBigEndian32(header, SInt32(i));
        PutBigEndian32(header, levelEnds[i]);
    }
    const SInt32 dataOffset = SInt32(header.size());
    for (int i = 0; i < 4; ++i)
        header[offsetAt + size_t(i)] = UInt8(UInt32(dataOffset) >> (24 - 8 * i));
    return header;
}

std::vector<UInt8> BuildWebDataFile(const std::vector<WebDataPackedFile>& files, const WebDataFileOptions& options)
{
    const std::vector<UInt8> body = BuildWebDataBody(files);
    const std::vector<SInt32> fileEnds = WebDataFileEnds(files);
    std::vector<SInt32> levelEnds;
    if (options.levelFileCounts.empty())
        levelEnds.push_back(SInt32(body.size()));
    // A count becomes the end of that many files. With three files, 2 gives the second file's end,
    // 9 is cut to the third's, and 0 gives the end of the table.
    for (int count : options.levelFileCounts)
        levelEnds.push_back(count <= 0 ? SInt32(TableSize(files)) : fileEnds[size_t(std::min<size_t>(size_t(count), fileEnds.size()) - 1)]);
    const std::vector<UInt8> compressed = CompressLZMAAlone(body, options.unknownSize, options.preset);
    // A failed compression gives an empty result, not a header without a body.
    if (compressed.empty())
        return {};
    std::vector<UInt8> file = BuildWebDataHeader(levelEnds, options.levelsRequired);
    file.insert(file.end(), compressed.begin(), compressed.end());
    return file;
}

std::vector<UInt8> BuildAssetBundleFile(const std::string& pathName, const std::vector<std::pair<std::string, Object*>>& assets)
{
    AssetBundle* bundle = new AssetBundle(kCreateObjectDefault);
    bundle->Reset();
    bundle->SetName("AssetBundle");
    for (const auto& asset : assets)
        bundle->AddAsset(asset.first, asset.second);
    // front() needs an element, so an empty list leaves the bundle without a main asset.
    if (!assets.empty())
        bundle->SetMainAsset(assets.front().second);
    AssetFileWriter writer(pathName);
    writer.AddObject(*bundle, 1);
    // The asset pointers are dereferenced here and must not be null.
    for (const auto& asset : assets)
        AddWithOwnedObjects(writer, *asset.second);
    std::vector<UInt8> bytes = writer.Build();
    // The bundle exists just for this file and goes once the bytes are built; the assets stay
    // live.
    DestroyObject(bundle);
    return bytes;
}
