#pragma once
// The transfer kind that turns a class's Transfer into its type tree.
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class ProxyTransfer : public TransferBase
{
public:
    // objectAddress and objectSize describe the live object the tree is built from (or null, 0);
    // fields inside it get their byte offsets.
    ProxyTransfer(TypeTree& tree, int flags, void* objectAddress, int objectSize);

    template <class T>
    void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data), metaFlags);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, int metaFlags = 0)
    {
        BeginTransfer(name, typeName, reinterpret_cast<char*>(&data), metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template <class T>
    void TransferBasicData(T&)
    {
        m_ActiveFather->m_ByteSize = (SInt32)sizeof(T);
    }

    template <class Container>
    void TransferSTLStyleArray(Container&, int metaFlags = 0)
    {
        typename ArrayElement<Container>::type element{};
        SInt32 size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Transfer(element, "data");
        EndArrayTransfer();
    }

    template <class Container>
    void TransferSTLStyleMap(Container&, int metaFlags = 0)
    {
        typename SerializeTraits<Container>::NonConstValue element{};
        SInt32 size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Transfer(element, "data");
        EndArrayTransfer();
    }

    void TransferTypeless(UInt32* byteSize, SInt32* dataPosition, const char* name, int metaFlags = 0);
    void TransferTypelessData(SInt32, SInt32, UInt32, void*, int = 0) {}

    void BeginTransfer(const char* name, const char* typeName, char* dataAddress, int metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, SInt32& size, int metaFlags);
    void EndArrayTransfer();

    void Align();
    void SetVersion(int version);
    void AddMetaFlag(int flags);

private:
    TypeTree& m_TypeTree;
    TypeTree* m_ActiveFather;
    char* m_ObjectAddress;
    int m_ObjectSize;
    int m_Index;
};

// Builds the tree of a value that is not an Object, as the field "Base" of its type name;
// byte offsets are taken relative to the value.
template <class T>
void GenerateTypeTreeOfData(T& data, TypeTree& tree, int flags = 0)
{
    tree.Reset();
    ProxyTransfer proxy(tree, flags, &data, (int)sizeof(T));
    proxy.Transfer(data, "Base");
}
