// The managed routines of the engine assembly that the native side calls by name: calling a
// script method by its name, reading script attributes, and formatting stack traces.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>

namespace
{
// Calls managed helper methods with hand-built argument arrays, as native code does, and compares
// the answers with what the test scripts are known to contain. The fixture makes sure the runtime
// is up and gives access to the shared table of class and method handles; the helpers turn C++
// values into managed ones and results back into strings. Two pieces of managed static state
// outlive a single call: the record of the last call kept by the Invocations script, and the
// project folder used for stack traces, which the test that changes it has to restore.
class ManagedRoutines : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = EnsureManagedRuntime();
        ASSERT_NE(m_Manager, nullptr);
    }

    const CommonMonoClasses& Common() const { return m_Manager->GetCommonClasses(); }

    // Gives the System.Type object for a class, which managed methods expect where native code
    // would pass the class pointer.
    static MonoObject* TypeOf(MonoClass* klass)
    {
        return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    }
    static MonoString* String(const std::string& text) { return mono_string_new(mono_domain_get(), text.c_str()); }
    // Boxes the number, because the invoke helpers take their argument as a System.Object. A
    // parameter declared as int takes a pointer to the raw value instead, as the depth argument of
    // StaticThrows does.
    static MonoObject* Int(int value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); }

    // Reads the static field in which the script notes its last call. The text stays until the
    // next call overwrites it, so it has to be read straight after the call being checked.
    static std::string LastCall()
    {
        MonoClass* klass = GetTestScriptClass("Invocations");
        MonoString* text = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), mono_class_get_field_from_name(klass, "lastCall"), &text);
        return MonoStringToCpp(text);
    }

    // The names of the types GetRequiredComponents returns for a test script class ("" for a
    // null entry); "none" for a null array.
    std::vector<std::string> RequiredComponents(MonoClass* klass)
    {
        void* arguments[] = {TypeOf(klass)};
        MonoArray* types = reinterpret_cast<MonoArray*>(CallStaticMonoMethod(Common().getRequiredComponents, arguments));
        // A null array means that nothing is required and is reported as "none", which keeps it
        // apart from an array that is merely empty.
        if (types == nullptr)
            return {"none"};
        std::vector<std::string> names;
        for (size_t i = 0; i < mono_array_length(types); ++i)
        {
            MonoReflectionType* type = mono_array_get(types, MonoReflectionType*, i);
            // Goes from the reflection object to its type, then to the class and its name without
            // the namespace. A null entry has no type to ask and becomes an empty string.
            names.push_back(type != nullptr ? mono_class_get_name(mono_class_from_mono_type(mono_reflection_type_get_type(type))) : "");
        }
        return names;
    }

    MonoManager* m_Manager = nullptr;
};

// Takes its argument by value, so the caller's list keeps its order.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}
}

TEST_F(ManagedRoutines, TheConvertersCallAMethodByNamePublicOrNot)
{
    MonoClass* klass = GetTestScriptClass("Invocations");
    // Only allocates the object and runs no constructor, which is enough for calling methods on
    // it.
    MonoObject* instance = mono_object_new(mono_domain_get(), klass);
    // Opened before the first call, so the count of 0 further down covers all the successful
    // calls.
    LogCapture log;
    // No argument: a method without parameters.
    void* noArgument[] = {instance, String("NoArguments"), nullptr};
    CallStaticMonoMethod(Common().invokeMember, noArgument);
    EXPECT_EQ(LastCall(), "NoArguments");
    void* withArgument[] = {instance, String("TakesInt"), Int(5)};
    CallStaticMonoMethod(Common().invokeMember, withArgument);
    EXPECT_EQ(LastCall(), "TakesInt 5");
    // For a static method the first argument is the Type object, where an instance call passes the
    // object itself.
    void* statically[] = {TypeOf(klass), String("StaticTakesInt"), Int(6)};
    CallStaticMonoMethod(Common().invokeStatic, statically);
    EXPECT_EQ(LastCall(), "StaticTakesInt 6");
    MonoObject* result = nullptr;
    void* returning[] = {TypeOf(klass), String("StaticNoArguments"), nullptr};
    result = CallStaticMonoMethod(Common().invokeStatic, returning);
    // The return value of the script method comes back through the helper to the native caller.
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(result)), "static result");
    EXPECT_EQ(log.Count(), 0u);

    // Instance methods are not found statically, nor static ones on the instance: the missing
    // member reaches the caller, which logs it.
    void* wrongKind[] = {TypeOf(klass), String("NoArguments"), nullptr};
    // The exception does not come out of the call; the caller gets null and finds the reason in
    // the log.
    EXPECT_EQ(CallStaticMonoMethod(Common().invokeStatic, wrongKind), nullptr);
    void* wrongKind2[] = {instance, String("StaticNoArguments"), nullptr};
    EXPECT_EQ(CallStaticMonoMethod(Common().invokeMember, wrongKind2), nullptr);
    // The log was empty before these two calls, so there is one report for each. Position 0 in the
    // loop below means that the message begins with the exception's name.
    ASSERT_EQ(log.Count(), 2u);
    for (const LoggedReport& report : log.Reports())
        EXPECT_EQ(report.message.find("MissingMethodException: "), 0u) << report.message;
}

TEST_F(ManagedRoutines, RequiredComponentsComeFromTheScriptsOwnAttributesAlongItsBaseClasses)
{
    const struct
    {
        const char* className;
        std::vector<std::string> required;
    } cases[] = {
        // One attribute on a class right below the script component class: all three entries.
        {"RequiresOne", {"Rigidbody", "", ""}},
        // Further down, or several attributes: only the types named.
        {"RequiresBelowAScript", {"Collider"}},
        {"RequiresSeveral", Sorted({"Rigidbody", "BoxCollider", "Light", "Camera"})},
        {"RequiresAlongTheChain", {"AudioSource", "Collider"}},
        {"RequiresNothing", {"none"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> required = RequiredComponents(GetTestScriptClass(c.className));
        // The order of several attributes on one class is left open, so both sides are sorted for
        // this row alone. The other rows are compared as returned, which is how AudioSource before
        // Collider gets checked along the chain.
        if (std::string(c.className) == "RequiresSeveral")
            required = Sorted(required);
        EXPECT_EQ(required, c.required) << c.className;
    }
    // The script base class itself carries no requirement, so the walk along the base classes ends
    // without an answer.
    EXPECT_EQ(RequiredComponents(Common().monoBehaviour), std::vector<std::string>{"none"});

    // The native side takes the same answer, null entries included.
    const std::vector<MonoClass*> classes = GetScriptRequiredComponentClasses(GetTestScriptClass("RequiresOne"));
    // The empty places stay in the list as null pointers, so the size is 3 although one component
    // is named; code that walks this list has to skip nulls. No requirement, or no class at all,
    // gives an empty list instead.
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_STREQ(mono_class_get_name(classes[0]), "Rigidbody");
    EXPECT_EQ(classes[1], nullptr);
    EXPECT_EQ(classes[2], nullptr);
    EXPECT_TRUE(GetScriptRequiredComponentClasses(GetTestScriptClass("RequiresNothing")).empty());
    EXPECT_TRUE(GetScriptRequiredComponentClasses(nullptr).empty());
}

TEST_F(ManagedRoutines, AnEditModeMarkerOnTheScriptOrABaseMakesAnEditorScript)
{
    // BelowEditModeScript is the row for a marker inherited from a base class; the last two rows
    // make sure that ordinary scripts are not taken for editor scripts.
    const struct
    {
        const char* className;
        bool editor;
    } cases[] = {
        {"EditModeScript", true},
        {"BelowEditModeScript", true},
        {"AllSlots", false},
        {"RequiresNothing", false},
    };
    for (const auto& c : cases)
    {
        void* arguments[] = {TypeOf(GetTestScriptClass(c.className))};
        MonoObject* result = CallStaticMonoMethod(Common().checkIsEditorScript, arguments);
        ASSERT_NE(result, nullptr) << c.className;
        // The result is a boxed bool, one byte wide, so it is read as a byte and compared with
        // zero.
        EXPECT_EQ(*static_cast<uint8_t*>(mono_object_unbox(result)) != 0, c.editor) << c.className;
    }
}

TEST_F(ManagedRoutines, AStackTraceListsTheScriptsFramesInnermostFirst)
{
    MonoClass* klass = GetTestScriptClass("StackTraces");
    MonoObject* trace = CallMethodChecked(klass, nullptr, mono_class_get_method_from_name(klass, "Outer", 0), nullptr, nullptr);
    // Line numbers are found by searching the script for a piece of its text, so lines may be
    // added to the script freely as long as these marked texts remain.
    const int line = GetTestScriptLine("StackTraces.cs", "the line of the trace");
    const int outerLine = GetTestScriptLine("StackTraces.cs", "return Inner();");
    // One frame a line; the runtime's calling machinery at the end is left out.
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(trace)),
        "StackTraces:Inner() (at Assets/Scripts/StackTraces.cs:" + std::to_string(line) + ")\n"
        "StackTraces:Outer() (at Assets/Scripts/StackTraces.cs:" + std::to_string(outerLine) + ")\n");
}

TEST_F(ManagedRoutines, TheProjectFolderIsCutFromTheFramesOfExceptions)
{
    // The engine assembly's own frames carry absolute paths under the source tree.
    const std::string& sources = GetSourceFolder();
    // Fetched by name, and required to exist before anything is thrown, since both texts below
    // depend on it.
    MonoMethod* setProjectFolder = m_Manager->GetStaticMonoMethodRequire("StackTraceUtility", "SetProjectFolder");
    ASSERT_NE(setProjectFolder, nullptr);
    MonoClass* klass = GetTestScriptClass("StackTraces");
    MonoObject* exception = nullptr;
    // Passing a place for the exception makes the runtime hand it over instead of reporting it, so
    // the same exception can be formatted several times.
    mono_runtime_invoke(mono_class_get_method_from_name(klass, "CallsEngine", 0), nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    // Sets the folder and then formats the same exception, so two results can differ only through
    // the folder. The folder stays set after the call.
    auto exceptionText = [&](const std::string& folder) {
        void* folderArgument[] = {String(folder)};
        CallStaticMonoMethod(setProjectFolder, folderArgument);
        void* exceptionArgument[] = {exception};
        return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethod(Common().extractStringFromException, exceptionArgument)));
    };
    const std::string absolute = exceptionText("");
    const std::string relative = exceptionText(sources);
    // The folder is put back before the checks, because it is shared managed state and
    // LogException below formats with it too.
    void* restore[] = {String(File::GetCurrentDirectory())};
    CallStaticMonoMethod(setProjectFolder, restore);

    // Ends at the opening of the location, so that the folder can be appended in one check and
    // left out in the other.
    const std::string engineFrame = "HalvoEngine.SetupCoroutine:InvokeMember(System.Object target, System.String name, System.Object argument) (at ";
    const std::string scriptFrame = "StackTraces:CallsEngine() (at Assets/Scripts/StackTraces.cs:"
        + std::to_string(GetTestScriptLine("StackTraces.cs", "the line of the engine call")) + ")\n";
    EXPECT_EQ(absolute.find("NullReferenceException: "), 0u) << absolute;
    EXPECT_NE(absolute.find(engineFrame + sources + "/Runtime/Export/Managed/SetupCoroutine.cs:"), std::string::npos) << absolute;
    EXPECT_NE(absolute.find(scriptFrame), std::string::npos) << absolute;
    // The slash after the folder goes too: a source folder "/src" turns "(at /src/Runtime/Export/"
    // into "(at Runtime/Export/".
    EXPECT_NE(relative.find(engineFrame + "Runtime/Export/Managed/SetupCoroutine.cs:"), std::string::npos) << relative;
    EXPECT_EQ(relative.find(sources), std::string::npos) << relative;

    // The log points past the engine's frame at the script's.
    LogCapture log;
    // The engine's frame is the innermost one, so taking the first frame of the trace would give
    // SetupCoroutine.cs as the file.
    LogException(exception, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].file, "Assets/Scripts/StackTraces.cs");
    EXPECT_EQ(log.Reports()[0].line, GetTestScriptLine("StackTraces.cs", "the line of the engine call"));

    // An empty folder stays empty: nothing is cut.
    EXPECT_EQ(exceptionText(""), absolute);
    // The check above set the empty folder again, so the restore has to be repeated.
    CallStaticMonoMethod(setProjectFolder, restore);
}

TEST_F(ManagedRoutines, AnExceptionsTextStartsWithItsClassAndMessage)
{
    MonoClass* klass = GetTestScriptClass("Invocations");
    MonoObject* exception = nullptr;
    int depth = 0;
    // The parameter is an int by value, so the array holds the address of the number and no boxed
    // object.
    void* arguments[] = {&depth};
    mono_runtime_invoke(mono_class_get_method_from_name(klass, "StaticThrows", 1), nullptr, arguments, &exception);
    ASSERT_NE(exception, nullptr);
    void* exceptionArgument[] = {exception};
    const std::string text =
        MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethod(Common().extractStringFromException, exceptionArgument)));
    const int line = GetTestScriptLine("Invocations.cs", "the line of the deep throw");
    // The message has a line break of its own, so its end is not the first newline: a blank line
    // separates it from the frames. The class appears without its namespace.
    EXPECT_EQ(text,
        "ArgumentException: deep\nsecond line\n\n"
        "Invocations:StaticThrows(System.Int32 depth) (at Assets/Scripts/Invocations.cs:" + std::to_string(line) + ")\n");
}
