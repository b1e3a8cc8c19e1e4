// The game's script classes and the flow of its levels: each class holds its fields with their
// defaults and no static state, and the start-up scene sets the device up and asks for the menu.
#include "Runtime/Input/iPhoneInput.h"
#include "Runtime/Misc/DeviceSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Tests/Game/Scripts/Support/GameScriptTest.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Adds nothing to the base fixture but a suite name; both tests work through its inherited
// helpers.
class GameMatchFlow : public GameScriptTest
{
};

// A field as a new instance holds it: its type as the runtime names it and its value, "null" for
// an empty reference.
struct GameField
{
    // Full name with its namespace, and with brackets for an array, as in HalvoEngine.AudioClip[].
    std::string type;
    // Kept as text so that one table can state numbers, flags, records and references alike.
    std::string initial;
    // Needed by the map's own comparison, which the test uses to check a whole class at once.
    bool operator==(const GameField& other) const { return type == other.type && initial == other.initial; }
};
// Keyed by field name, so the order of declaration does not matter, while a missing, extra or
// renamed field makes two maps unequal.
typedef std::map<std::string, GameField> GameFields;

// Lets a failed comparison print fields as readable text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const GameField& field)
{
    return out << field.type << " = " << field.initial;
}

// Every instance field the class itself declares, read from the instance.
GameFields FieldsOf(MonoClass* klass, MonoObject* instance)
{
    GameFields fields;
    // Mono keeps its place in the field list here; it has to start as null, and the call returns
    // null after the last field.
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // A static field has no value in the instance; StaticStateOf looks at those.
        if (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC)
            continue;
        MonoType* type = mono_field_get_type(field);
        // Mono allocates this string for the caller, so it is freed at the end of the pass, after
        // GameField has copied it.
        char* typeName = mono_type_get_name(type);
        // Default stream formatting gives the short forms the table uses: 0.05f becomes "0.05" and
        // -10.0f becomes "-10".
        std::ostringstream value;
        // The getter copies raw bytes with no conversion, so each case supplies a variable of the
        // field's exact size. A primitive type not listed here needs its own case, because the
        // default reads an object reference.
        switch (mono_type_get_type(type))
        {
        case MONO_TYPE_R4:
        {
            float number = 0.0f;
            mono_field_get_value(instance, field, &number);
            value << number;
            break;
        }
        case MONO_TYPE_I4:
        {
            int number = 0;
            mono_field_get_value(instance, field, &number);
            value << number;
            break;
        }
        case MONO_TYPE_BOOLEAN:
        {
            // A managed boolean is one byte in a field, which MonoBoolean matches.
            MonoBoolean flag = 0;
            mono_field_get_value(instance, field, &flag);
            value << (flag ? "true" : "false");
            break;
        }
        case MONO_TYPE_VALUETYPE:
        {
            // A vector or other record: all zero as new, or set.
            std::vector<char> bytes(size_t(std::max(0, mono_class_value_size(mono_class_from_mono_type(type), nullptr))), 0);
            // The buffer has the record's unboxed size, so the copy fits whatever the struct is;
            // three floats take 12 bytes.
            mono_field_get_value(instance, field, bytes.data());
            // Compares bytes, not numbers: a component of negative zero has its sign bit set and
            // would read as "set".
            value << (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == 0; }) ? "zero" : "set");
            break;
        }
        // Classes, strings and arrays are all held as a reference, so an array with no elements
        // still counts as "set"; only a missing one is "null".
        default:
        {
            MonoObject* reference = nullptr;
            mono_field_get_value(instance, field, &reference);
            value << (reference == nullptr ? "null" : "set");
        }
        }
        // The stored copies of name, type and value outlive both the stream and Mono's string.
        fields[mono_field_get_name(field)] = GameField{typeName, value.str()};
        mono_free(typeName);
    }
    return fields;
}

// Static fields that are not constants: state that would outlive a scene.
std::vector<std::string> StaticStateOf(MonoClass* klass)
{
    std::vector<std::string> names;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // A constant is flagged static and literal together, so testing static alone would report
        // it. A read-only static is not literal and is reported.
        const int flags = mono_field_get_flags(field);
        if ((flags & MONO_FIELD_ATTR_STATIC) && !(flags & MONO_FIELD_ATTR_LITERAL))
            names.push_back(mono_field_get_name(field));
    }
    return names;
}
}

// Checks each class in the table by reflection: its parent or interface, its fields on a new
// instance, its statics and the size of its Main. A field added to a script, or a changed default,
// has to be entered in the table too.
TEST_F(GameMatchFlow, EachGameClassHoldsItsFieldsWithTheirDefaultsAnEmptyMainAndNoStaticState)
{
    const char* const kTransform = "HalvoEngine.Transform";
    const char* const kRigidbody = "HalvoEngine.Rigidbody";
    const char* const kTexture = "HalvoEngine.Texture";
    const char* const kStyle = "HalvoEngine.GUIStyle";
    const char* const kFloat = "System.Single";
    const char* const kInt = "System.Int32";
    const char* const kBool = "System.Boolean";
    const char* const kVector3 = "HalvoEngine.Vector3";
    const struct
    {
        // Looked up without a namespace, and also used as the trace label that names the class in
        // a failure.
        const char* className;
        // The behaviours' base class, or the runtime library's interface that the goal coroutine's
        // generator and enumerator implement.
        const char* base;
        // Fields the class declares itself; inherited ones do not belong here, since FieldsOf does
        // not visit the parent.
        GameFields fields;
    } classes[] = {
        {"GroundMarkerFollow", "MonoBehaviour",
            {{"target", {kTransform, "null"}}, {"cachedTransform", {kTransform, "null"}}, {"offsetX", {kFloat, "0"}},
                {"offsetZ", {kFloat, "0"}}, {"height", {kFloat, "0.05"}}}},
        {"CollisionSound", "MonoBehaviour",
            {{"firstTagClips", {"HalvoEngine.AudioClip[]", "null"}}, {"secondTagClips", {"HalvoEngine.AudioClip[]", "null"}},
                {"minInterval", {kFloat, "0.25"}}, {"lastPlayTime", {kFloat, "-10"}}}},
        {"FingerPlayer", "MonoBehaviour",
            {{"handle", {"HalvoEngine.GameObject", "null"}}, {"joint", {"HalvoEngine.FixedJoint", "null"}},
                {"handleTransform", {kTransform, "null"}}, {"handleBody", {kRigidbody, "null"}}, {"body", {kRigidbody, "null"}},
                {"cachedTransform", {kTransform, "null"}}, {"fingerId", {kInt, "0"}},
                {"ballTransform", {kTransform, "null"}}, {"ballBody", {kRigidbody, "null"}}, {"reach", {kFloat, "0"}},
                {"firstMove", {kBool, "false"}}, {"seen", {kBool, "false"}}, {"drawnBall", {kVector3, "zero"}}, {"offsetX", {kFloat, "0"}}, {"offsetZ", {kFloat, "0"}}, {"lastX", {kFloat, "0"}},
                {"lastZ", {kFloat, "0"}}, {"lastBallX", {kFloat, "0"}}, {"lastBallZ", {kFloat, "0"}}}},
        {"FingerPlayerSpawner", "MonoBehaviour",
            {{"playerPrefab", {"FingerPlayer", "null"}}, {"pitch", {"HalvoEngine.Collider", "null"}}, {"maxFingers", {kInt, "4"}},
                {"ball", {kTransform, "null"}}, {"drawnBall", {kVector3, "zero"}}}},
        {"CameraFollow", "MonoBehaviour",
            {{"target", {kTransform, "null"}}, {"cachedTransform", {kTransform, "null"}}, {"smoothing", {kFloat, "3.5"}},
                {"height", {kFloat, "10"}}}},
        {"MatchHud", "MonoBehaviour",
            {{"goalPicture", {kTexture, "null"}}, {"bottomWinPicture", {kTexture, "null"}}, {"topWinPicture", {kTexture, "null"}},
                {"bottomScoreStyle", {kStyle, "null"}}, {"topScoreStyle", {kStyle, "null"}}, {"scoreBoard", {"ScoreBoard", "null"}},
                {"showBottomGoal", {kBool, "false"}}, {"showTopGoal", {kBool, "false"}}, {"showTopWin", {kBool, "false"}},
                {"showBottomWin", {kBool, "false"}}, {"showScores", {kBool, "true"}}}},
        {"MainMenu", "MonoBehaviour",
            {{"background", {kTexture, "null"}}, {"buttonStyle", {kStyle, "null"}}, {"helpStyle", {kStyle, "null"}}, {"page", {kInt, "0"}}}},
        {"GoalTrigger", "MonoBehaviour",
            {{"goalSound", {"HalvoEngine.AudioSource", "null"}}, {"ball", {"HalvoEngine.GameObject", "null"}},
                {"ballTransform", {kTransform, "null"}}, {"ballBody", {kRigidbody, "null"}}, {"scoreBoard", {"ScoreBoard", "null"}},
                {"spawner", {"FingerPlayerSpawner", "null"}}, {"hud", {"MatchHud", "null"}}, {"countsForBottom", {kBool, "true"}},
                {"busy", {kBool, "false"}}}},
        {"GoalSequence", "IEnumerable", {{"trigger", {"GoalTrigger", "null"}}}},
        {"GoalSequenceEnumerator", "IEnumerator",
            {{"current", {"System.Object", "null"}}, {"state", {kInt, "0"}}, {"trigger", {"GoalTrigger", "null"}}}},
        {"SpeedLimit", "MonoBehaviour", {{"body", {kRigidbody, "null"}}, {"maxSpeed", {kFloat, "20"}}}},
        {"StartupLoader", "MonoBehaviour", {}},
        {"DeviceSetup", "MonoBehaviour", {}},
        {"ScoreBoard", "MonoBehaviour", {{"bottomGoals", {kInt, "0"}}, {"topGoals", {kInt, "0"}}}},
    };
    // One object carries all the behaviours. No frame is run in this test, so their Start has not
    // run when the fields are read: MatchHud's scoreBoard is still null although a ScoreBoard sits
    // on the same object.
    Halvo::GameObject& holder = NewObjectAt("Holder", Vector3f(0.0f, 0.0f, 0.0f));
    // Any game script's class leads to the image that holds the others; ScoreBoard serves for that
    // here and is added again on its own turn in the loop.
    MonoImage* game = mono_class_get_image(mono_object_get_class(AddGameScript(holder, "ScoreBoard").GetInstance()));
    for (const auto& expected : classes)
    {
        SCOPED_TRACE(expected.className);
        MonoClass* klass = mono_class_from_name(game, "", expected.className);
        // A failed assertion leaves the whole test, so the classes after this one go unchecked.
        ASSERT_NE(klass, nullptr);
        MonoClass* parent = mono_class_get_parent(klass);
        ASSERT_NE(parent, nullptr);
        MonoObject* instance = nullptr;
        // Made a string so that the text is compared, not the two pointers.
        if (std::string(expected.base) == "MonoBehaviour")
        {
            EXPECT_STREQ(mono_class_get_name(parent), "MonoBehaviour");
            instance = AddGameScript(holder, expected.className).GetInstance();
        }
        else
        {
            // The generator classes derive directly from System.Object; their role shows in the
            // interface they implement.
            EXPECT_STREQ(mono_class_get_name(parent), "Object");
            MonoClass* role = mono_class_from_name(mono_get_corlib(), "System.Collections", expected.base);
            ASSERT_NE(role, nullptr);
            // True when a klass reference can be stored in a variable of the interface type, which
            // means that klass implements it.
            EXPECT_TRUE(mono_class_is_assignable_from(role, klass));
            // Made by the trigger, which hands itself over; its fields otherwise as new.
            instance = mono_object_new(mono_domain_get(), klass);
            // The constructor's single argument is the trigger. Null is passed, which is why the
            // table expects "null" for that field.
            void* arguments[] = {nullptr};
            // A managed exception is handed back here instead of being raised, so it has to be
            // checked after the call.
            MonoObject* exception = nullptr;
            mono_runtime_invoke(mono_class_get_method_from_name(klass, ".ctor", 1), instance, arguments, &exception);
            EXPECT_EQ(exception, nullptr);
        }
        ASSERT_NE(instance, nullptr);
        // Map equality covers names, types and values in one comparison.
        EXPECT_EQ(FieldsOf(klass, instance), expected.fields);
        EXPECT_EQ(StaticStateOf(klass), std::vector<std::string>());

        // The script language's entry point, which the engine calls by name: nothing but its return.
        MonoMethod* main = mono_class_get_method_from_name(klass, "Main", 0);
        ASSERT_NE(main, nullptr);
        MonoMethodHeader* header = mono_method_get_header(main);
        ASSERT_NE(header, nullptr);
        // Code size is counted in bytes of intermediate language, not in instructions.
        uint32_t codeSize = 0, maxStack = 0;
        mono_method_header_get_code(header, &codeSize, &maxStack);
        // A return alone is one byte, and a no-op before it makes two; a method call takes five
        // bytes and would exceed the limit.
        EXPECT_LE(codeSize, 2u);
        // The header belongs to the caller once fetched and is released after its last use.
        mono_metadata_free_mh(header);
    }
}

// Runs both start-up scripts on one object for two frames and checks the device state and the log
// after them.
TEST_F(GameMatchFlow, StartUpSetsTheDeviceUpForTwoPlayersAndAsksForTheMenuOnly)
{
    ScopedPreferencesFile preferences;
    // A device lying sideways, one finger, the screen kept lit.
    GetScreenManager().SetResolution(480, 320, true, 0);
    // These start values are the reverse of what is expected below, so the checks cannot pass
    // unless the scripts change them.
    iphone::SetMultiTouchEnabled(false);
    iphone::SetIdleTimerEnabled(false);
    // Confirms the sideways start; without it the later orientation check could hold with no turn
    // made.
    ASSERT_FALSE(GetScreenManager().IsVerticalOrientation());

    Halvo::GameObject& startUp = NewObjectAt("Start-Up", Vector3f(0.0f, 0.0f, 0.0f));
    AddGameScript(startUp, "DeviceSetup");
    AddGameScript(startUp, "StartupLoader");
    // Created after the scripts are added, just before the frame whose messages are counted.
    LogCapture log;
    // The first frame after the scripts were added, in which their Start runs.
    Frame();
    EXPECT_TRUE(iphone::IsMultiTouchEnabled());
    EXPECT_TRUE(iphone::IsIdleTimerEnabled());
    EXPECT_TRUE(GetScreenManager().IsVerticalOrientation());
    // The 480 x 320 screen has been turned upright, so its shorter side is now the width.
    EXPECT_EQ(GetScreenManager().GetWidth(), 320);
    // No level file lies beside the test: the request for the menu, level 1, is refused by name,
    // and it is the only one.
    EXPECT_EQ(log.CountContaining("Level 1 "), 1) << testing::PrintToString(log.Messages());
    EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    // A second frame shows that the request is made once and not repeated: the count stays at one.
    Frame();
    EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    // The level loader is a global that outlives this test, so the request is cleared before other
    // tests run.
    gLoadLevel.ResetLoadLevel(0);
}
