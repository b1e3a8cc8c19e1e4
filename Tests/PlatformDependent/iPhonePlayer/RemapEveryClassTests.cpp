#include <gtest/gtest.h>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"

namespace
{
// The references a new object holds outside arrays, which are empty in a new object.
int CountReferenceNodes(const TypeTree& node)
{
    if (node.m_Type.compare(0, 5, "PPtr<") == 0)
        return 1;
    if (node.m_IsArray)
        return 0;
    int count = 0;
    for (const TypeTree& child : node.m_Children)
        count += CountReferenceNodes(child);
    return count;
}

// Hands every reference a new identifier of its own and remembers what it was shown.
class NumberingFunctor : public GenerateIDFunctor
{
public:
    std::vector<SInt32> seen;
    SInt32 next = -1000;

    SInt32 GenerateInstanceID(SInt32 instanceID, int) override
    {
        seen.push_back(instanceID);
        next -= 2;
        return next;
    }
};
}

TEST(RemapEveryClass, EveryReferenceOfEveryEngineClassGoesThroughTheFunctorAndKeepsItsAnswer)
{
    EnsureEngineClassesRegistered();
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), &classIDs, true);
    int visited = 0, total = 0;
    for (int classID : classIDs)
    {
        Object* object = Object::Produce(classID);
        if (object == nullptr)
            continue;
        ++visited;
        const std::string name = Object::ClassIDToString(classID);
        TypeTree tree;
        GenerateTypeTree(*object, tree);
        int references = CountReferenceNodes(tree);
        // Renderers start with one empty material entry, the only array filled in a new object.
        if (Renderer* renderer = dynamic_cast<Renderer*>(object))
            references += renderer->GetMaterialCount();
        total += references;

        NumberingFunctor numbering;
        RemapPPtrTransfer first(0);
        first.SetGenerateIDFunctor(&numbering);
        object->VirtualRedirectTransfer(first);
        EXPECT_EQ((int)numbering.seen.size(), references) << name;
        EXPECT_EQ(first.GetCurrentMetaFlags(), 0) << name;

        // A second walk sees exactly the identifiers the first one stored; the third puts the
        // references back to null before the object goes.
        NumberingFunctor again;
        RemapPPtrTransfer second(0);
        second.SetGenerateIDFunctor(&again);
        object->VirtualRedirectTransfer(second);
        std::vector<SInt32> stored;
        for (int i = 0; i < references; ++i)
            stored.push_back(-1000 - 2 * (i + 1));
        EXPECT_EQ(again.seen, stored) << name;

        RemapFunctor::InstanceIDMap toNull;
        for (int i = 0; i < 2 * references; ++i)
            toNull[-1000 - 2 * (i + 1)] = 0;
        RemapFunctor clear(toNull, 0);
        RemapPPtrTransfer third(0);
        third.SetGenerateIDFunctor(&clear);
        object->VirtualRedirectTransfer(third);
        DestroyObject(object);
    }
    EXPECT_GT(visited, 20);
    EXPECT_GT(total, 20);
}
