/*
 * Checks that a transfer object handed to an engine object through its virtual redirect ends up in
 * the templated Transfer of the object's own class. One object is described as a type tree and
 * written to bytes, then read back by the plain streamed reader and by the tree-guided reader. The
 * tree and the bytes come from the same source object, which the guided read depends on.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
// Far above every engine class, inside the registry's range.
const int kTestClassID = 4001;

// A test-only engine class with a few serialized fields.
class SerializedThing : public Object
{
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SerializedThing(ObjectCreationMode mode) : Object(mode) {}
    int GetClassID() const override { return kTestClassID; }

    static Object* Produce(ObjectCreationMode mode) { return new SerializedThing(mode); }
    static void Register()
    {
        // The lookups let Register run again in a process where the classes are already known.
        if (Object::ClassIDToRTTI(0) == nullptr)
            Object::RegisterClass();
        if (Object::ClassIDToRTTI(kTestClassID) == nullptr)
            Object::RegisterClass(kTestClassID, 0, "SerializedThing", typeid(SerializedThing*).name(),
                (int)sizeof(SerializedThing), &Produce, false);
    }

    float m_Speed = 1.0f;
    std::string m_Label = "thing";
    std::vector<int> m_Values{1, 2};
};

template <class TransferFunction>
void SerializedThing::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Speed);
    TRANSFER(m_Label);
    TRANSFER(m_Values);
}

IMPLEMENT_OBJECT_SERIALIZE(SerializedThing)
}

TEST(ObjectTransfer, RedirectsReachTheClassTransfer)
{
    SerializedThing::Register();
    SerializedThing source(kCreateObjectDefault);
    source.m_Speed = 4.5f;
    source.m_Label = "moved";
    source.m_Values = {7, 8, 9};

    TypeTree tree;
    GenerateTypeTree(source, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "SerializedThing");
    // The tree records where the field lies inside the live object, hence the pointer difference.
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Speed")->m_ByteOffset, (SInt32)((char*)&source.m_Speed - (char*)&source));

    // 32 bytes are expected: 4 for the speed, 4 for the label's length, 5 characters padded to 8,
    // 4 for the count and 12 for three ints.
    std::vector<UInt8> bytes;
    {
        MemoryCacher cacher(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(0).InitWrite(cacher, 0);
        source.VirtualRedirectTransfer(writer);
        writer.GetCache().End();
    }
    // The object itself has no enclosing field in the stream.
    EXPECT_EQ(bytes.size(), 4u + 4 + 8 + 4 + 12);

    SerializedThing streamed(kCreateObjectDefault);
    {
        MemoryCacherRead cacher(bytes.data(), (int)bytes.size());
        StreamedBinaryRead<false> reader;
        reader.Init(0).InitRead(cacher, 0, (int)bytes.size());
        streamed.VirtualRedirectTransfer(reader);
        // End gives the position reached, so equality means that the reader consumed exactly what
        // was written.
        EXPECT_EQ(reader.GetCache().End(), (int)bytes.size());
    }
    EXPECT_EQ(streamed.m_Label, "moved");
    EXPECT_EQ(streamed.m_Values, source.m_Values);

    SerializedThing safe(kCreateObjectDefault);
    {
        MemoryCacherRead cacher(bytes.data(), (int)bytes.size());
        SafeBinaryRead reader;
        // This reader is given the tree of the stored data as well as the byte range, since it
        // finds fields by that description.
        reader.Init(tree, 0, (int)bytes.size(), 0).InitRead(cacher, 0, (int)bytes.size());
        safe.VirtualRedirectTransfer(reader);
        reader.GetCache().End();
    }
    EXPECT_EQ(safe.m_Speed, 4.5f);
    EXPECT_EQ(safe.m_Label, "moved");

    // Writing in the opposite byte order does nothing; remapping visits without changes.
    RemapPPtrTransfer remap(0);
    // The class has no reference fields, so no ID functor is set here.
    safe.VirtualRedirectTransfer(remap);
    EXPECT_EQ(safe.m_Values, source.m_Values);
}
