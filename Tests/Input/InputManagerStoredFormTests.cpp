#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <memory>

using namespace SerializeTest;

namespace
{
struct DestroyManager
{
    void operator()(InputManager* input) const { DestroyObject(input); }
};
typedef std::unique_ptr<InputManager, DestroyManager> InputManagerPtr;

InputManagerPtr MakeInputManager()
{
    EnsureEngineClassesRegistered();
    return InputManagerPtr(static_cast<InputManager*>(Object::Produce(ClassID(InputManager))));
}

const TypeTree& AxisNode(const TypeTree& managerTree)
{
    const TypeTree* axes = FindAttributeInTypeTree(managerTree, "m_Axes");
    EXPECT_NE(axes, nullptr);
    const TypeTree& array = axes->m_Children.front();
    return array.m_Children.back();
}

// An axis as an older writer stored it: the positive keys are missing.
struct AxisWithoutPositiveKeys
{
    DECLARE_SERIALIZE(InputAxis)
    std::string m_Name;
    std::string negativeButton;
    float sensitivity = 0.5f;
};

template <class TransferFunction>
void AxisWithoutPositiveKeys::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(negativeButton);
    TRANSFER(sensitivity);
}

struct ManagerWithOldAxes
{
    DECLARE_SERIALIZE(InputManager)
    std::vector<AxisWithoutPositiveKeys> m_Axes;
};

template <class TransferFunction>
void ManagerWithOldAxes::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Axes);
}
}

TEST(InputManagerStoredForm, TreeListsTheAxisFieldsInStoredOrder)
{
    InputManagerPtr input = MakeInputManager();
    TypeTree tree;
    GenerateTypeTree(*input, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "InputManager");
    ASSERT_EQ(tree.m_Children.size(), 1u);
    const TypeTree& axes = tree.m_Children.front();
    EXPECT_EQ(axes.m_Name, "m_Axes");
    EXPECT_EQ(axes.m_Type, "vector");

    const TypeTree& axis = AxisNode(tree);
    EXPECT_EQ(axis.m_Name, "data");
    EXPECT_EQ(axis.m_Type, "InputAxis");
    EXPECT_EQ(axis.m_Version, 3);

    struct Field
    {
        const char* name;
        const char* type;
        bool dontAnimate;
        bool aligned;
    };
    const Field fields[] = {
        {"m_Name", "string", false, true},
        {"descriptiveName", "string", false, true},
        {"descriptiveNegativeName", "string", false, true},
        {"negativeButton", "string", true, true},
        {"positiveButton", "string", true, true},
        {"altNegativeButton", "string", false, true},
        {"altPositiveButton", "string", false, true},
        {"gravity", "float", false, false},
        {"dead", "float", false, false},
        {"sensitivity", "float", true, false},
        {"snap", "bool", false, false},
        {"invert", "bool", false, true},
        {"type", "int", true, false},
        {"axis", "int", false, false},
        {"joyNum", "int", false, false},
    };
    ASSERT_EQ(axis.m_Children.size(), sizeof(fields) / sizeof(fields[0]));
    size_t i = 0;
    for (const TypeTree& child : axis.m_Children)
    {
        const Field& field = fields[i++];
        SCOPED_TRACE(field.name);
        EXPECT_EQ(child.m_Name, field.name);
        EXPECT_EQ(child.m_Type, field.type);
        EXPECT_EQ((child.m_MetaFlag & kDontAnimate) != 0, field.dontAnimate);
        // A string pads itself inside its node; invert is followed by an explicit alignment.
        const int alignFlag = child.m_Type == "string" ? kAnyChildUsesAlignBytesFlag : kAlignBytesFlag;
        EXPECT_EQ((child.m_MetaFlag & alignFlag) != 0, field.aligned);
    }
}

TEST(InputManagerStoredForm, StreamsKeysByNameAndReadsTheStoredAxisCount)
{
    InputManagerPtr source = MakeInputManager();
    std::vector<InputAxis>& axes = source->GetAxes();
    axes.resize(2);
    axes[0].name = "Kick";
    axes[0].descriptiveName = "kick the ball";
    axes[0].MakeAnalogKey(StringToKey("k"), StringToKey("joystick 2 button 5"), StringToKey("[+]"), kKeyNone);
    axes[0].joyNum = 4;
    axes[0].axis = 5;
    axes[0].dead = 0.25f;
    axes[0].invert = true;
    axes[1].name = "Look";
    axes[1].MakeMouse(2);
    // A value is run-time state and is not stored.
    axes[0].value = 0.75f;

    std::vector<UInt8> bytes = WriteToBytes(*source);

    InputManagerPtr copy = MakeInputManager();
    ReadFromBytes<false>(*copy, bytes);
    ASSERT_EQ(copy->GetAxes().size(), 2u);
    const InputAxis& kick = copy->GetAxes()[0];
    EXPECT_EQ(kick.name, "Kick");
    EXPECT_EQ(kick.descriptiveName, "kick the ball");
    EXPECT_EQ(kick.positiveButton, StringToKey("k"));
    EXPECT_EQ(kick.negativeButton, 375);
    EXPECT_EQ(kick.altPositiveButton, 270);
    EXPECT_EQ(kick.altNegativeButton, 0);
    EXPECT_EQ(kick.joyNum, 4);
    EXPECT_EQ(kick.axis, 5);
    EXPECT_EQ(kick.type, InputAxis::kKeyOrButton);
    EXPECT_FLOAT_EQ(kick.gravity, 3.0f);
    EXPECT_FLOAT_EQ(kick.dead, 0.25f);
    EXPECT_FLOAT_EQ(kick.sensitivity, 3.0f);
    EXPECT_TRUE(kick.snap);
    EXPECT_TRUE(kick.invert);
    EXPECT_EQ(kick.value, 0.0f);
    EXPECT_EQ(copy->GetAxes()[1].type, InputAxis::kMouseMovement);
    EXPECT_EQ(copy->GetAxes()[1].axis, 2);
    EXPECT_EQ(HexDump(WriteToBytes(*copy)), HexDump(bytes));

    // The converting reader under the code's own tree gives the same axes.
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    InputManagerPtr safe = MakeInputManager();
    SafeReadFromBytes(*safe, tree, bytes);
    ASSERT_EQ(safe->GetAxes().size(), 2u);
    EXPECT_EQ(safe->GetAxes()[0].negativeButton, 375);
    EXPECT_EQ(HexDump(WriteToBytes(*safe)), HexDump(bytes));
}

TEST(InputManagerStoredForm, KeyNamesOutsideTheListLoadAsNoKey)
{
    InputManagerPtr source = MakeInputManager();
    source->GetAxes().resize(1);
    std::vector<UInt8> bytes = WriteToBytes(*source);
    // The first axis's stored negative key name: "Horizontal"'s "left" becomes "lefx".
    const std::string left = "left";
    std::vector<UInt8>::iterator found = std::search(bytes.begin(), bytes.end(), left.begin(), left.end());
    ASSERT_NE(found, bytes.end());
    found[3] = 'x';

    InputManagerPtr copy = MakeInputManager();
    ReadFromBytes<false>(*copy, bytes);
    ASSERT_EQ(copy->GetAxes().size(), 1u);
    EXPECT_EQ(copy->GetAxes()[0].negativeButton, 0);
    EXPECT_EQ(copy->GetAxes()[0].positiveButton, StringToKey("right"));
}

TEST(InputManagerStoredForm, ConvertingReadKeepsKeysTheStoredDataLacks)
{
    ManagerWithOldAxes old;
    old.m_Axes.resize(18);
    old.m_Axes[0].m_Name = "Horizontal";
    old.m_Axes[0].negativeButton = "q";
    std::vector<UInt8> bytes = WriteToBytes(old);
    TypeTree stored = BuildTree(old);

    InputManagerPtr input = MakeInputManager();
    SafeReadFromBytes(*input, stored, bytes);
    ASSERT_EQ(input->GetAxes().size(), 18u);
    const InputAxis& first = input->GetAxes()[0];
    EXPECT_EQ(first.name, "Horizontal");
    EXPECT_EQ(first.negativeButton, StringToKey("q"));
    // Not stored: the default axis's keys and fields stay.
    EXPECT_EQ(first.positiveButton, StringToKey("right"));
    EXPECT_EQ(first.altPositiveButton, StringToKey("d"));
    EXPECT_FLOAT_EQ(first.gravity, 3.0f);
    EXPECT_FLOAT_EQ(first.sensitivity, 0.5f);
    // An axis beyond the defaults starts from the constructor's defaults.
    const InputAxis& last = input->GetAxes()[17];
    EXPECT_EQ(last.positiveButton, 0);
    EXPECT_FLOAT_EQ(last.dead, 0.001f);
}
