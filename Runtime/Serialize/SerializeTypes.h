#pragma once
// Fixed-width value types, the layer mask and the flag words shared by every transfer kind.
#include <cstdint>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint64_t UInt64;

// Layer mask: bit n stands for layer n.
struct BitField
{
    UInt32 m_Bits;

    BitField() : m_Bits(0) {}
    explicit BitField(UInt32 bits) : m_Bits(bits) {}
    bool operator==(const BitField& o) const { return m_Bits == o.m_Bits; }
    bool operator!=(const BitField& o) const { return m_Bits != o.m_Bits; }
};

// Transfer flags: fixed when a transfer object is set up, readable by every Transfer function.
enum TransferFlags
{
    kNoTransferFlags = 0,
    // References are stored as (file index, file ID) relative to the file being read or written.
    kFileRelativeReferences = 1 << 0,
    // Leave out the references that tie an object into its scene.
    kSkipSceneLinks = 1 << 1,
    // The data is in the opposite byte order.
    kSwapEndianess = 1 << 9,
    // Set while the asset-file reader builds the code's tree of a class.
    kBuildingCodeTypeTree = 1 << 13,
    // The object is created away from the main thread.
    kCreatedOffMainThread = 1 << 23,
};

// Meta flags: accompany every field visit and are stored in the field's type-tree node.
enum TransferMetaFlags
{
    kNoTransferMetaFlags = 0,
    kHideInEditorMask = 1 << 0,
    // A reference that reference remapping keeps unchanged.
    kKeepReferenceOnRemap = 1 << 1,
    // A reference cleared when the remapping is asked to clear such references.
    kClearableReference = 1 << 2,
    // The referenced object belongs to the referrer.
    kStrongReference = 1 << 6,
    // Cleared when the referenced object is not itself being remapped.
    kClearIfNotRemapped = 1 << 7,
    kDontAnimate = 1 << 11,
    kColorRGBA32Meta = 1 << 13,
    // The stream is padded to a multiple of 4 bytes after this field.
    kAlignBytesFlag = 1 << 14,
    // Some field inside this node requests alignment, so its byte size cannot be added up blindly.
    kAnyChildUsesAlignBytesFlag = 1 << 15,
};
