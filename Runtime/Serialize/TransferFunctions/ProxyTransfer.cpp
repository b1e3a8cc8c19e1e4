/*
 * Builds a tree of type nodes from the fields announced to it, recording names, types, sizes,
 * offsets and flags. m_ActiveFather is the open node: BeginTransfer goes one level down, and
 * EndTransfer closes the node and adds its size to its father, so the calls must pair up. A size
 * of -1 means no fixed size and spreads up to the root.
 */
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

ProxyTransfer::ProxyTransfer(TypeTree& tree, int flags, void* objectAddress, int objectSize)
    : m_TypeTree(tree)
    , m_ActiveFather(nullptr)
    , m_ObjectAddress(static_cast<char*>(objectAddress))
    , m_ObjectSize(objectSize)
    , m_Index(0)
{
    m_Flags = flags;
}

void ProxyTransfer::BeginTransfer(const char* name, const char* typeName, char* dataAddress, int metaFlags)
{
    TypeTree* node;
    if (m_ActiveFather == nullptr)
    {
        node = &m_TypeTree;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        node = &m_ActiveFather->AddChild();
        // Flags pass down from the father except this one, which EndTransfer gathers upwards;
        // inherited, it would mark fields that hold nothing aligned.
        node->m_MetaFlag = (metaFlags | m_ActiveFather->m_MetaFlag) & ~kAnyChildUsesAlignBytesFlag;
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;
    node->m_Index = m_Index++;
    m_ActiveFather = node;

    node->m_ByteOffset = -1;
    if (m_ObjectAddress != nullptr && dataAddress != nullptr && dataAddress >= m_ObjectAddress
        && dataAddress < m_ObjectAddress + m_ObjectSize)
        node->m_ByteOffset = (SInt32)(dataAddress - m_ObjectAddress);
    node->m_DirectPtr = dataAddress;
}

void ProxyTransfer::EndTransfer()
{
    TypeTree* child = m_ActiveFather;
    m_ActiveFather = child->m_Father;
    if (m_ActiveFather == nullptr)
        return;
    if (child->m_ByteSize == -1 || m_ActiveFather->m_ByteSize == -1)
        m_ActiveFather->m_ByteSize = -1;
    else
        m_ActiveFather->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        m_ActiveFather->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void ProxyTransfer::BeginArrayTransfer(const char* name, const char* typeName, SInt32& size, int metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_ActiveFather->m_IsArray = 1;
    TransferWithTypeString(size, "size", "SInt32");
}

void ProxyTransfer::EndArrayTransfer()
{
    // Replaces the sum of the size field and one element, and must come before EndTransfer, which
    // hands the size on and leaves this node.
    m_ActiveFather->m_ByteSize = -1;
    EndTransfer();
}

void ProxyTransfer::Align()
{
    // Acts on the child added last, so it belongs after that field's EndTransfer.
    if (m_ActiveFather != nullptr && !m_ActiveFather->m_Children.empty())
    {
        m_ActiveFather->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
        m_ActiveFather->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    }
}

void ProxyTransfer::SetVersion(int version)
{
    if (m_ActiveFather != nullptr)
        m_ActiveFather->m_Version = version;
}

void ProxyTransfer::AddMetaFlag(int flags)
{
    // Children begun earlier do not get these flags, since BeginTransfer copies them down.
    if (m_ActiveFather != nullptr)
        m_ActiveFather->m_MetaFlag |= flags;
}

void ProxyTransfer::TransferTypeless(UInt32*, SInt32*, const char* name, int metaFlags)
{
    SInt32 size = 0;
    UInt8 element = 0;
    BeginArrayTransfer(name, "TypelessData", size, metaFlags);
    Transfer(element, "data", metaFlags);
    EndArrayTransfer();
    // The array is closed by now, so the flag lands on the array node and not on its element.
    Align();
}
