#pragma once
// The described layout of a class's serialized data: one node per visited field.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"

class TypeTree
{
public:
    typedef std::list<TypeTree> TypeTreeList;
    typedef TypeTreeList::iterator iterator;
    typedef TypeTreeList::const_iterator const_iterator;

    TypeTreeList m_Children;
    TypeTree* m_Father;
    std::string m_Type;
    std::string m_Name;
    SInt32 m_ByteSize;
    SInt32 m_Index;
    SInt32 m_IsArray;
    SInt32 m_Version;
    SInt32 m_MetaFlag;
    SInt32 m_ByteOffset;
    void* m_DirectPtr;

    TypeTree();
    // A copy is a fresh node carrying the copied subtree (see operator=).
    TypeTree(const TypeTree& other);
    TypeTree(TypeTree&& other) noexcept;
    // Copies the subtree and re-links the copied children to this node; this node's own
    // father, byte offset and data address stay as they were.
    TypeTree& operator=(const TypeTree& other);
    TypeTree& operator=(TypeTree&& other) noexcept;

    // Appends a default node to the children and links it to this node.
    TypeTree& AddChild();
    // Back to a default node without children; the father link is kept.
    void Reset();

private:
    void CopyContent(const TypeTree& other);
    void RelinkChildren();
};

// Per-class record of an open asset file: the stored tree, the code's tree and whether
// objects can be read by the streamed reader.
class Type
{
public:
    Type() : m_Equals(false) {}

    // Take ownership; the replaced tree is deleted and compatibility recomputed.
    void SetOldType(TypeTree* tree);
    void SetNewType(TypeTree* tree);

    const TypeTree* GetOldType() const { return m_OldType.get(); }
    const TypeTree* GetNewType() const { return m_NewType.get(); }
    bool GetEqual() const { return m_Equals; }

private:
    void Recompute();

    std::unique_ptr<TypeTree> m_OldType;
    std::unique_ptr<TypeTree> m_NewType;
    bool m_Equals;
};

// The limits a stored tree must keep.
enum
{
    kMaxTypeTreeDepth = 50,
    kMaxTypeTreeChildren = 5000,
};

// Reads one stored tree into an empty tree, advancing iterator past it. Never reads at or
// beyond end; a tree that runs past end, nests too deep or claims a bad child count fails.
// sourceName, when given, names the file in a line that comes before the failure's own.
bool ReadTypeTree(TypeTree& tree, const UInt8*& iterator, const UInt8* end, SInt32 version, bool swapEndian,
    const char* sourceName = nullptr);

// Appends the stored form of a tree for the given format version and byte order.
void WriteTypeTree(const TypeTree& tree, std::vector<UInt8>& out, SInt32 version, bool swapEndian);

// True when data written under one tree can be read in code order under the other.
bool IsStreamedBinaryCompatbile(const TypeTree& lhs, const TypeTree& rhs);

// Follows a dot-separated path of field names from node; null when a step is missing.
const TypeTree* FindAttributeInTypeTree(const TypeTree& node, const char* path);
TypeTree* FindAttributeInTypeTree(TypeTree& node, const char* path);

// One line per node, indented by depth: for messages and test failures.
std::string TypeTreeToString(const TypeTree& tree);
