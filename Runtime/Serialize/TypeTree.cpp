/*
 * Keeps a tree of field descriptions and moves it to and from its stored bytes. Nodes own their
 * children by value in a list and point back at their father, so an operation that takes over a
 * child list must relink it. ReadTypeTree sets up a bounded reader and lets ReadNode recurse;
 * WriteTypeTree emits the same field order, and the two must change together. Type holds two trees
 * and repeats the compatibility comparison whenever either is replaced.
 */
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/BoundedByteReader.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

TypeTree::TypeTree()
    : m_Father(nullptr)
    , m_ByteSize(-1)
    , m_Index(-1)
    , m_IsArray(0)
    , m_Version(1)
    , m_MetaFlag(0)
    , m_ByteOffset(-1)
    , m_DirectPtr(nullptr)
{
}

TypeTree::TypeTree(const TypeTree& other)
    : TypeTree()
{
    CopyContent(other);
}

TypeTree::TypeTree(TypeTree&& other) noexcept
    : m_Children(std::move(other.m_Children))
    , m_Father(nullptr)
    , m_Type(std::move(other.m_Type))
    , m_Name(std::move(other.m_Name))
    , m_ByteSize(other.m_ByteSize)
    , m_Index(other.m_Index)
    , m_IsArray(other.m_IsArray)
    , m_Version(other.m_Version)
    , m_MetaFlag(other.m_MetaFlag)
    , m_ByteOffset(other.m_ByteOffset)
    , m_DirectPtr(other.m_DirectPtr)
{
    // Moving a list keeps its nodes at their addresses, so only the direct children hold a stale
    // father pointer; grandchildren still point at the right nodes.
    RelinkChildren();
    other.m_Children.clear();
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
        CopyContent(other);
    return *this;
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this == &other)
        return *this;
    m_Children = std::move(other.m_Children);
    other.m_Children.clear();
    RelinkChildren();
    m_Type = std::move(other.m_Type);
    m_Name = std::move(other.m_Name);
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    return *this;
}

void TypeTree::CopyContent(const TypeTree& other)
{
    // Copy into a temporary list first: other may be one of our own descendants.
    TypeTreeList children(other.m_Children);
    // After the swap the local list keeps the old children alive until the function returns, so
    // other's strings can still be read below when other was one of them.
    m_Children.swap(children);
    RelinkChildren();
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_MetaFlag = other.m_MetaFlag;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
}

void TypeTree::RelinkChildren()
{
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}

void TypeTree::Reset()
{
    TypeTree* father = m_Father;
    *this = TypeTree();
    // Assignment leaves the offset and the data address alone, so both are put back by hand.
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
    m_Father = father;
}

void Type::SetOldType(TypeTree* tree)
{
    m_OldType.reset(tree);
    Recompute();
}

void Type::SetNewType(TypeTree* tree)
{
    m_NewType.reset(tree);
    Recompute();
}

// Runs after each replacement; with either tree missing the result is plainly false.
void Type::Recompute()
{
    m_Equals = m_OldType && m_NewType && IsStreamedBinaryCompatbile(*m_OldType, *m_NewType);
}

namespace
{
const char* const kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

// Reads one node and then its children, depth first. The format version decides the fields: 2 has
// an extra integer after the byte size, 3 has neither index nor meta flag, so those keep the
// values the node was constructed with. A failure leaves the nodes read so far in the tree.
bool ReadNode(TypeTree& t, BoundedByteReader& in, SInt32 version, int depth, const char* sourceName)
{
    SInt32 discarded = 0, childCount = 0;
    bool ok = in.ReadString(t.m_Type) && in.ReadString(t.m_Name) && in.Read(t.m_ByteSize);
    if (ok && version == 2)
        ok = in.Read(discarded);
    if (ok && version != 3)
        ok = in.Read(t.m_Index);
    ok = ok && in.Read(t.m_IsArray) && in.Read(t.m_Version);
    if (ok && version != 3)
        ok = in.Read(t.m_MetaFlag);
    ok = ok && in.Read(childCount);
    if (!ok)
    {
        ErrorString(std::string("Type tree data ends inside node '") + EscapeForLog(t.m_Name) + "' of type '" + EscapeForLog(t.m_Type)
            + "'" + (sourceName != nullptr ? std::string(" in '") + sourceName + "'" : std::string()));
        return false;
    }

    // Checked before any child is added, so a damaged count never drives the loop. The root is
    // depth 1: level 50 passes and 51 fails, as do counts of -1 or 5001.
    if (depth > kMaxTypeTreeDepth || childCount < 0 || childCount > kMaxTypeTreeChildren)
    {
        if (sourceName != nullptr)
        {
            ErrorString(Format("The header of '%s' is damaged: field '%s' of type '%s' %s", sourceName, EscapeForLog(t.m_Name).c_str(),
                EscapeForLog(t.m_Type).c_str(),
                depth > kMaxTypeTreeDepth ? Format("nests deeper than %d levels", int(kMaxTypeTreeDepth)).c_str()
                                          : Format("claims %d fields (0 to %d are possible)", int(childCount), int(kMaxTypeTreeChildren)).c_str()));
        }
        ErrorString(kHeaderInvalid);
        return false;
    }

    for (SInt32 i = 0; i < childCount; ++i)
    {
        TypeTree& child = t.AddChild();
        // The level that failed has already logged the reason, so the levels above it just return.
        if (!ReadNode(child, in, version, depth + 1, sourceName))
            return false;
    }
    return true;
}

void WriteString(std::vector<UInt8>& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

void WriteInt(std::vector<UInt8>& out, SInt32 v, bool swap)
{
    if (swap)
        SwapEndianBytes(v);
    UInt8 bytes[4];
    std::memcpy(bytes, &v, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

void AppendNode(std::string& out, const TypeTree& t, int depth)
{
    out.append(depth * 2, ' ');
    out += t.m_Type + " " + t.m_Name + " size:" + std::to_string(t.m_ByteSize) + " index:" + std::to_string(t.m_Index)
        + " array:" + std::to_string(t.m_IsArray) + " version:" + std::to_string(t.m_Version)
        + " meta:0x" + [](SInt32 v) { char b[16]; std::snprintf(b, sizeof b, "%x", (unsigned)v); return std::string(b); }(t.m_MetaFlag)
        + "\n";
    for (const TypeTree& c : t.m_Children)
        AppendNode(out, c, depth + 1);
}
}

bool ReadTypeTree(TypeTree& tree, const UInt8*& iterator, const UInt8* end, SInt32 version, bool swapEndian, const char* sourceName)
{
    if (iterator == nullptr || end == nullptr || end < iterator)
    {
        if (sourceName != nullptr)
            ErrorString(Format("The header of '%s' is damaged: a type description lies outside it", sourceName));
        ErrorString(kHeaderInvalid);
        return false;
    }
    BoundedByteReader in{iterator, end, swapEndian};
    bool ok = ReadNode(tree, in, version, 1, sourceName);
    // Set on failure as well, so the caller then finds where the reader stopped rather than the
    // end of a tree.
    iterator = in.p;
    return ok;
}

// Must mirror ReadNode field by field. A childless node of type "int" named "x" takes 4 + 2 string
// bytes plus six integers, 30 bytes in all; version 2 adds one integer for 34, and version 3 drops
// two for 22.
void WriteTypeTree(const TypeTree& t, std::vector<UInt8>& out, SInt32 version, bool swapEndian)
{
    WriteString(out, t.m_Type);
    WriteString(out, t.m_Name);
    WriteInt(out, t.m_ByteSize, swapEndian);
    if (version == 2)
        WriteInt(out, 0, swapEndian);
    if (version != 3)
        WriteInt(out, t.m_Index, swapEndian);
    WriteInt(out, t.m_IsArray, swapEndian);
    WriteInt(out, t.m_Version, swapEndian);
    if (version != 3)
        WriteInt(out, t.m_MetaFlag, swapEndian);
    WriteInt(out, (SInt32)t.m_Children.size(), swapEndian);
    for (const TypeTree& c : t.m_Children)
        WriteTypeTree(c, out, version, swapEndian);
}

// Compares both trees in step, children in order. Index and array flag are not compared, and of
// the meta flags only the align bit counts.
bool IsStreamedBinaryCompatbile(const TypeTree& lhs, const TypeTree& rhs)
{
    if (lhs.m_ByteSize != rhs.m_ByteSize || lhs.m_Name != rhs.m_Name || lhs.m_Type != rhs.m_Type
        || lhs.m_Version != rhs.m_Version)
        return false;
    if ((lhs.m_MetaFlag & kAlignBytesFlag) != (rhs.m_MetaFlag & kAlignBytesFlag))
        return false;
    if (lhs.m_Children.size() != rhs.m_Children.size())
        return false;
    TypeTree::const_iterator r = rhs.m_Children.begin();
    for (TypeTree::const_iterator l = lhs.m_Children.begin(); l != lhs.m_Children.end(); ++l, ++r)
    {
        if (!IsStreamedBinaryCompatbile(*l, *r))
            return false;
    }
    return true;
}

// Matches one path component per level and takes the first child of that name. For "a.b" the first
// pass compares one character, finds child a, and goes on with "b" below it. An empty component,
// as in "a.", matches only a child with an empty name.
const TypeTree* FindAttributeInTypeTree(const TypeTree& node, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const TypeTree* current = &node;
    const char* component = path;
    for (;;)
    {
        const char* dot = std::strchr(component, '.');
        size_t length = dot ? (size_t)(dot - component) : std::strlen(component);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : current->m_Children)
        {
            if (child.m_Name.size() == length && child.m_Name.compare(0, length, component, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        current = found;
        if (dot == nullptr)
            return current;
        component = dot + 1;
    }
}

TypeTree* FindAttributeInTypeTree(TypeTree& node, const char* path)
{
    // The cast selects the const overload; without it this function would call itself endlessly.
    // Dropping const again is permitted because node came in as non-const.
    return const_cast<TypeTree*>(FindAttributeInTypeTree(static_cast<const TypeTree&>(node), path));
}

std::string TypeTreeToString(const TypeTree& tree)
{
    std::string out;
    AppendNode(out, tree, 0);
    return out;
}
