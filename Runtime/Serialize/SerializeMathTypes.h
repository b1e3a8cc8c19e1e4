#pragma once
// How the math, colour and mask types appear to the transfer kinds. Their names, versions and
// children are part of every stored type tree, irregular ones included.
#include <cstring>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

// Plain float records: the same image in memory and in the stream, no references.
template <class T>
class SerializeMathTraitsBase : public SerializeTraitsBase<T>
{
public:
    static bool AllowTransferOptimization() { return true; }
    static bool MightContainPPtr() { return false; }
    typedef float StoredNumber;
};

template <>
class SerializeTraits<Vector2f> : public SerializeMathTraitsBase<Vector2f>
{
public:
    static const char* GetTypeString(void*) { return "Vector2f"; }
    template <class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <>
class SerializeTraits<Vector3f> : public SerializeMathTraitsBase<Vector3f>
{
public:
    static const char* GetTypeString(void*) { return "Vector3f"; }
    template <class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

// Stored under the three-component name: there is no "Vector4f" in any tree.
template <>
class SerializeTraits<Vector4f> : public SerializeMathTraitsBase<Vector4f>
{
public:
    static const char* GetTypeString(void*) { return "Vector3f"; }
    template <class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
class SerializeTraits<Quaternionf> : public SerializeMathTraitsBase<Quaternionf>
{
public:
    static const char* GetTypeString(void*) { return "Quaternionf"; }
    template <class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
class SerializeTraits<Rectf> : public SerializeMathTraitsBase<Rectf>
{
public:
    static const char* GetTypeString(void*) { return "Rectf"; }
    template <class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

// Row by row in the stream ("e01" is row 0, column 1) while memory is column-major.
template <>
class SerializeTraits<Matrix4x4f> : public SerializeTraitsBase<Matrix4x4f>
{
public:
    typedef float StoredNumber;
    static const char* GetTypeString(void*) { return "Matrix4x4f"; }
    static bool MightContainPPtr() { return false; }
    template <class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[4][4] = {{"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"},
            {"e20", "e21", "e22", "e23"}, {"e30", "e31", "e32", "e33"}};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row][column]);
    }
};

template <>
class SerializeTraits<ColorRGBAf> : public SerializeMathTraitsBase<ColorRGBAf>
{
public:
    static const char* GetTypeString(void*) { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r", kHideInEditorMask);
        transfer.Transfer(data.g, "g", kHideInEditorMask);
        transfer.Transfer(data.b, "b", kHideInEditorMask);
        transfer.Transfer(data.a, "a", kHideInEditorMask);
    }
};

// One 32-bit word holding the four bytes in memory order, in files of either byte order: a
// reader that reverses the word reverses it back.
template <>
class SerializeTraits<ColorRGBA32> : public SerializeMathTraitsBase<ColorRGBA32>
{
public:
    typedef void StoredNumber;
    static const char* GetTypeString(void*) { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kColorRGBA32Meta);
        transfer.SetVersion(2);
        UInt8 bytes[4] = {data.r, data.g, data.b, data.a};
        UInt32 rgba;
        std::memcpy(&rgba, bytes, 4);
        // Reversed before as well as after, so a word the reader leaves alone stays as it was.
        const bool reverse = transfer.IsReading() && transfer.ConvertEndianess();
        if (reverse)
            SwapEndianBytes(rgba);
        transfer.TransferWithTypeString(rgba, "rgba", "UInt32", kHideInEditorMask);
        if (reverse)
            SwapEndianBytes(rgba);
        std::memcpy(bytes, &rgba, 4);
        data = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
};

template <>
class SerializeTraits<BitField> : public SerializeMathTraitsBase<BitField>
{
public:
    typedef void StoredNumber;
    static const char* GetTypeString(void*) { return "BitField"; }
    template <class TransferFunction>
    static void Transfer(BitField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.TransferWithTypeString(data.m_Bits, "m_Bits", "UInt32", kHideInEditorMask);
        // A mask stored before layers 16 and up existed gains them with layer 5.
        if (transfer.IsOldVersion(1) && (data.m_Bits & 0x20) != 0)
            data.m_Bits |= 0xFFFF0000u;
    }
};

template <>
class SerializeTraits<AABB> : public SerializeMathTraitsBase<AABB>
{
public:
    static const char* GetTypeString(void*) { return "AABB"; }
    template <class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};
