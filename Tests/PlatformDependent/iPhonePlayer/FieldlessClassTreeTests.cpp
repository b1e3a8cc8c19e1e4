// Classes without serialized fields of their own (most managers) store the same tree shape as
// every other class, so their empty records load through the streamed reader.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

namespace
{
// The managers the sample's "mainData" stores without fields, and the scene's behaviour managers.
const char* const kFieldlessClasses[] = {
    "RenderManager", "AnimationManager", "DelayedCallManager", "NotificationManager", "MasterServerInterface", "BehaviourManager", "FixedBehaviourManager",
    "LateBehaviourManager", "UpdateManager",
};

// Opens a file image held in memory. EXPECT is used since ASSERT can only return from a void
// function, so the caller gets the file even after a failed open. The caller's bytes stay alive in
// the test until the last read.
std::unique_ptr<SerializedFile> OpenMemory(const std::vector<UInt8>& bytes)
{
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    EXPECT_TRUE(file->InitializeMemory("memory file", bytes.data(), int(bytes.size()), 0));
    return file;
}

class FieldlessClassTree : public AssetFileFixture
{
};
}

TEST_F(FieldlessClassTree, IsTheRootOfItsClassWithIndexAndSizeZero)
{
    // Every class describes itself, fields or none.
    std::vector<int> classes;
    // Abstract classes are left out because Produce returns null for them.
    Object::FindAllDerivedClasses(ClassID(Object), &classes, true);
    for (int classID : classes)
    {
        Object* object = Object::Produce(classID);
        ASSERT_NE(object, nullptr) << classID;
        TypeTree tree;
        GenerateTypeTree(*object, tree);
        EXPECT_EQ(tree.m_Name, "Base") << Object::ClassIDToString(classID);
        EXPECT_EQ(tree.m_Type, Object::ClassIDToString(classID));
        EXPECT_EQ(tree.m_Index, 0) << Object::ClassIDToString(classID);
        // A byte size of zero is demanded just of trees without children; a class with fields may
        // have another size.
        if (tree.m_Children.empty())
        {
            EXPECT_EQ(tree.m_ByteSize, 0) << Object::ClassIDToString(classID);
        }
        DestroyObject(object);
    }
    // The loop above accepts trees with or without children, so the listed classes are checked
    // again here for having none.
    for (const char* name : kFieldlessClasses)
    {
        Object* object = Object::Produce(Object::StringToClassID(name));
        ASSERT_NE(object, nullptr) << name;
        TypeTree tree;
        GenerateTypeTree(*object, tree);
        EXPECT_TRUE(tree.m_Children.empty()) << name;
        DestroyObject(object);
    }
}

TEST_F(FieldlessClassTree, WrittenAndHandLaidRecordsLoadThroughTheStreamedReader)
{
    AssetFileWriter writer(Path("mainData"));
    std::vector<Object*> written;
    // The nine classes take the file IDs 1 to 9 in list order, so ID 3 belongs to the name at
    // index 2. The loop that reads them back relies on this.
    SInt32 fileID = 1;
    for (const char* name : kFieldlessClasses)
    {
        Object* object = Object::Produce(Object::StringToClassID(name));
        writer.AddObject(*object, fileID++);
        // Kept until Build has made the bytes; the objects are destroyed after that.
        written.push_back(object);
    }
    // A record laid by hand: the tree a file of this shape stores for a class without fields,
    // over no data.
    const int handClass = Object::StringToClassID("RenderManager");
    // Has to agree with the tree that the class generates for itself, or the record would go
    // through the converting reader.
    TypeTree hand;
    hand.m_Name = "Base";
    hand.m_Type = "RenderManager";
    hand.m_Index = 0;
    hand.m_ByteSize = 0;
    hand.m_MetaFlag = 0;
    writer.SetType(1000, hand);
    // File ID 100 and type ID 1000 keep this record apart from the ones numbered from 1, and the
    // empty vector is its whole data.
    writer.AddRawObject(100, SInt16(handClass), 1000, std::vector<UInt8>());
    const std::vector<UInt8> bytes = writer.Build();
    for (Object* object : written)
        DestroyObject(object);

    std::unique_ptr<SerializedFile> file = OpenMemory(bytes);
    // Starts after the file has been opened, so it covers the reading alone.
    LogCapture log;
    for (SInt32 id = 1; id < fileID; ++id)
    {
        const SerializedFile::ObjectInfo& info = file->GetObjects().at(id);
        EXPECT_EQ(info.byteSize, 0) << kFieldlessClasses[id - 1];
        // The tree as it was stored in the file, checked before the read so that a wrong tree is
        // told apart from a failing reader.
        const TypeTree* stored = file->GetTypes().at(info.typeID).GetOldType();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->m_Name, "Base");
        EXPECT_EQ(stored->m_Type, kFieldlessClasses[id - 1]);
        EXPECT_EQ(stored->m_Index, 0);
        EXPECT_EQ(stored->m_ByteSize, 0);
        Object* read = file->ReadObject(id, 0, kCreateObjectDefault);
        ASSERT_NE(read, nullptr) << kFieldlessClasses[id - 1];
        EXPECT_EQ(read->GetClassName(), kFieldlessClasses[id - 1]);
        // Asked after ReadObject, for this object's type. True means that the stored tree matches
        // the class, which lets the streamed reader take the record.
        EXPECT_TRUE(file->GetTypes().at(info.typeID).GetEqual()) << kFieldlessClasses[id - 1] << " took the converting reader";
        DestroyObject(read);
    }
    Object* handRead = file->ReadObject(100, 0, kCreateObjectDefault);
    ASSERT_NE(handRead, nullptr);
    EXPECT_TRUE(file->GetTypes().at(1000).GetEqual());
    DestroyObject(handRead);
    // The message operand is evaluated only when the check fails, so the first message is not
    // indexed while the log is empty.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
}
