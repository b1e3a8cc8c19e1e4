// Calls from the engine into script code: finding methods, matching the argument, the managed
// converters, the refusals, and script exceptions logged at the script line that threw.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <functional>

namespace
{
// The mode expected on reports of script exceptions. Refused calls are reported with mode 1
// instead, and failed static lookups with mode 4.
const int kScriptExceptionMode = 292;

// Shares the script class Invocations and one instance of it. The script side records what ran in
// two static fields, lastCall and throughConverter. The tests make a call from the engine side and
// then read those fields back through the Mono API.
class ScriptCalls : public testing::Test
{
public:
    void SetUp() override
    {
        // The runtime has to be up before a class can be looked up in it. The assertions end the
        // setup early, so the Mono calls below never get a null class.
        m_Manager = EnsureManagedRuntime();
        ASSERT_NE(m_Manager, nullptr);
        m_Class = GetTestScriptClass("Invocations");
        ASSERT_NE(m_Class, nullptr);
        m_Instance = mono_object_new(Domain(), m_Class);
        // Static fields of the script class keep their values from one test to the next, so each
        // test starts by resetting them.
        CallStatic("Reset");
    }

    static MonoDomain* Domain() { return mono_domain_get(); }

    // A parameter count of -1 makes Mono match by name alone. Test methods therefore need distinct
    // names, since an overload could be picked instead. A name that is not found gives null.
    MonoMethod* Method(const char* name) const { return mono_class_get_method_from_name(m_Class, name, -1); }
    // Passing a class and no instance selects a static call. This helper goes through
    // CallMethodChecked itself, so a break there also shows up in Reset and in the setup of each
    // test here.
    MonoObject* CallStatic(const char* name) { return CallMethodChecked(m_Class, nullptr, Method(name), nullptr, nullptr); }

    std::string LastCall() const
    {
        MonoString* text = nullptr;
        // Static fields belong to a class within a domain, so Mono reads them through the vtable
        // of that pair. For a string field it writes the reference, hence the address of a
        // MonoString pointer.
        mono_field_static_get_value(mono_class_vtable(Domain(), m_Class), mono_class_get_field_from_name(m_Class, "lastCall"), &text);
        return MonoStringToCpp(text);
    }
    bool ThroughConverter() const
    {
        // A managed bool takes one byte, and Mono writes exactly the field's size to this address.
        // The variable's type has to match that.
        uint8_t value = 0;
        mono_field_static_get_value(mono_class_vtable(Domain(), m_Class), mono_class_get_field_from_name(m_Class, "throughConverter"), &value);
        return value != 0;
    }

    // Boxing copies the value into a new managed object, so passing the address of a parameter
    // that is about to go out of scope is fine.
    static MonoObject* Int(int value) { return mono_value_box(Domain(), mono_get_int32_class(), &value); }
    static MonoObject* Float(float value) { return mono_value_box(Domain(), mono_get_single_class(), &value); }
    static MonoObject* Bool(bool value)
    {
        // The value is spelled out as a byte of 0 or 1 to match the managed bool, not the size of
        // the C++ type.
        uint8_t flag = value ? 1 : 0;
        return mono_value_box(Domain(), mono_get_boolean_class(), &flag);
    }
    // A managed string is already an object and needs no box, only the cast.
    static MonoObject* String(const char* text) { return reinterpret_cast<MonoObject*>(mono_string_new(Domain(), text)); }
    MonoObject* Vector(float x, float y, float z) const
    {
        // Boxing copies as many bytes as the managed struct has, so this array must match its
        // layout of three consecutive floats.
        float value[] = {x, y, z};
        return mono_value_box(Domain(), m_Manager->GetCommonClasses().vector3, value);
    }
    // mono_object_new allocates the object without running a constructor. That is enough here,
    // because the argument is matched by its class.
    MonoObject* TransformTwin() const { return mono_object_new(Domain(), m_Manager->ClassIDToMonoClass(ClassID(Transform))); }

    MonoManager* m_Manager = nullptr;
    MonoClass* m_Class = nullptr;
    MonoObject* m_Instance = nullptr;
};
}

TEST_F(ScriptCalls, AnArgumentThatFitsIsPassedDirectlyAndAnyOtherThroughTheConverters)
{
    // An argument fits when its class is the parameter's or can stand in for it: a boxed int goes
    // straight to an object parameter. An int for a long or float parameter does not fit, although
    // the value could be converted.
    const struct
    {
        const char* method;
        // A function and not a ready object, so each argument is created just before its call and
        // can use the fixture's manager.
        std::function<MonoObject*(ScriptCalls&)> argument;
        const char* call;
        bool converted;
    } cases[] = {
        {"NoArguments", [](ScriptCalls&) { return nullptr; }, "NoArguments", false},
        // Without parameters a given argument is left out.
        {"NoArguments", [](ScriptCalls&) { return Int(3); }, "NoArguments", false},
        {"TakesInt", [](ScriptCalls&) { return Int(7); }, "TakesInt 7", false},
        {"TakesFloat", [](ScriptCalls&) { return Float(2.5f); }, "TakesFloat 2.5", false},
        {"TakesBool", [](ScriptCalls&) { return Bool(true); }, "TakesBool True", false},
        {"TakesVector", [](ScriptCalls& t) { return t.Vector(1, 2, 3); }, "TakesVector 1 2 3", false},
        {"TakesComponent", [](ScriptCalls& t) { return t.TransformTwin(); }, "TakesComponent Transform", false},
        {"TakesString", [](ScriptCalls&) { return String("text"); }, "TakesString text", false},
        {"TakesObject", [](ScriptCalls&) { return Int(7); }, "TakesObject 7", false},
        // Another primitive, or a value of another class: the converter does what reflection does.
        {"TakesLong", [](ScriptCalls&) { return Int(7); }, "TakesLong 7", true},
        {"TakesFloat", [](ScriptCalls&) { return Int(3); }, "TakesFloat 3", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Resetting before each row makes lastCall and the converter flag speak for this row only.
        // Without it a call that never happened could pass on the previous row's record.
        CallStatic("Reset");
        LogCapture log;
        CallMethodChecked(nullptr, m_Instance, Method(c.method), c.argument(*this), nullptr);
        EXPECT_EQ(LastCall(), c.call);
        EXPECT_EQ(ThroughConverter(), c.converted);
        // No row may log anything, not even the one whose surplus argument is dropped.
        EXPECT_EQ(log.Count(), 0u);
    }

    // Static methods go through the static converter, with the class's type object.
    CallStatic("Reset");
    // There is no Reset between the two static calls, so the direct one comes first and its flag
    // is checked before the converted call can set it.
    CallMethodChecked(m_Class, nullptr, Method("StaticTakesInt"), Int(4), nullptr);
    EXPECT_EQ(LastCall(), "StaticTakesInt 4");
    EXPECT_FALSE(ThroughConverter());
    CallMethodChecked(m_Class, nullptr, Method("StaticTakesLong"), Int(5), nullptr);
    EXPECT_EQ(LastCall(), "StaticTakesLong 5");
    EXPECT_TRUE(ThroughConverter());
}

TEST_F(ScriptCalls, TheResultComesBackBoxedAsTheRuntimeReturnsIt)
{
    // ReturnsInt doubles its argument, so 21 comes back as 42 in a boxed int. Unboxing yields a
    // pointer to the value inside that object, which is then read as an int.
    MonoObject* doubled = CallMethodChecked(nullptr, m_Instance, Method("ReturnsInt"), Int(21), nullptr);
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(mono_object_get_class(doubled), mono_get_int32_class());
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(doubled)), 42);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(CallStatic("StaticNoArguments"))), "static result");
    // Through the converter as well, which widens a short as reflection does.
    int16_t narrow = 9;
    // A boxed short is not of the parameter's class, so the call takes the converter. The 9 is
    // widened to an int and comes back doubled as 18.
    MonoObject* converted =
        CallMethodChecked(nullptr, m_Instance, Method("ReturnsInt"), mono_value_box(Domain(), mono_get_int16_class(), &narrow), nullptr);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(converted)), 18);
}

// Each row breaks one precondition of a checked call: a method, an instance for an instance
// method, a class for a static one, and a matching parameter count. A refusal returns null, runs
// no script code and logs exactly one report.
TEST_F(ScriptCalls, ACallThatCannotBeMadeIsReportedAndCallsNothing)
{
    // Stands in for the object on whose behalf the call is made. The reports must point to it, and
    // the test destroys it at the end.
    Object* context = Object::Produce(ClassID(Transform));
    const struct
    {
        MonoClass* klass;
        MonoObject* instance;
        const char* method;
        MonoObject* argument;
        const char* message;
    } cases[] = {
        {nullptr, m_Instance, nullptr, nullptr, "Failed to call function because it was null"},
        {m_Class, nullptr, "NoArguments", nullptr, "Failed to call function NoArguments because the instance was null"},
        {nullptr, nullptr, "StaticTakesInt", Int(1), "Failed to call function StaticTakesInt because the class was null"},
        {nullptr, m_Instance, "TakesTwo", Int(1),
            "Failed to call function TakesTwo of class Invocations\nCalling function TakesTwo with 1 parameter but the function requires 2."},
        {nullptr, m_Instance, "TakesTwo", nullptr,
            "Failed to call function TakesTwo of class Invocations\nCalling function TakesTwo with no parameters but the function requires 2."},
        {nullptr, m_Instance, "TakesInt", nullptr,
            "Failed to call function TakesInt of class Invocations\nCalling function TakesInt with no parameters but the function requires 1."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        CallStatic("Reset");
        LogCapture log;
        // A row without a method name passes a null method, because Method would otherwise hand a
        // null name to Mono.
        EXPECT_EQ(CallMethodChecked(c.klass, c.instance, c.method != nullptr ? Method(c.method) : nullptr, c.argument, context), nullptr);
        EXPECT_EQ(LastCall(), "");
        // This has to be an assertion that ends the test, since the lines below index the first
        // report.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, c.message);
        // A refusal is not a script exception, so it carries mode 1 even though script code was
        // the target.
        EXPECT_EQ(log.Reports()[0].mode, 1);
        // The method-less refusal names no object.
        EXPECT_EQ(log.Reports()[0].context, c.method != nullptr ? context : nullptr);
    }

    // A value reflection cannot convert either: the converter finds no method for it.
    LogCapture log;
    // The parameter count is right here, so the call passes the checks above and fails only inside
    // reflection. It is therefore logged as a script exception and not as a refusal.
    EXPECT_EQ(CallMethodChecked(nullptr, m_Instance, Method("TakesComponent"), String("not a component"), context), nullptr);
    EXPECT_EQ(LastCall(), "");
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].mode, kScriptExceptionMode);
    EXPECT_EQ(log.Reports()[0].context, context);
    // A find result of 0 means the message starts with this text. What follows it is left open,
    // and the full message is printed on failure.
    EXPECT_EQ(log.Reports()[0].message.find("MissingMethodException: Method 'Invocations.TakesComponent' not found."), 0u)
        << log.Reports()[0].message;
    DestroyObject(context);
}

TEST_F(ScriptCalls, ByNameTheInstancesClassAndItsBasesAreSearched)
{
    MonoClass* derived = GetTestScriptClass("DerivedInvocations");
    MonoObject* instance = mono_object_new(Domain(), derived);
    // TakesInt is declared on Invocations and called on an instance of the derived class. The
    // record is still read from the base class, which owns the static field.
    CallMethodChecked(instance, "TakesInt", Int(11), nullptr);
    EXPECT_EQ(LastCall(), "TakesInt 11");

    LogCapture log;
    // The two failures read differently: a null instance is reported together with the method's
    // name, while a name that is not found ends as a null method and the report cannot name it.
    EXPECT_EQ(CallMethodChecked(nullptr, "TakesInt", Int(1), nullptr), nullptr);
    EXPECT_EQ(CallMethodChecked(instance, "NoSuchMethod", nullptr, nullptr), nullptr);
    // Static methods are not found as instance methods.
    EXPECT_EQ(CallMethodChecked(instance, "StaticTakesInt", Int(1), nullptr), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Failed to call function TakesInt because the instance was null",
                                  "Failed to call function because it was null", "Failed to call function because it was null"}));

    // The last argument chooses between the two kinds: false finds instance methods only and true
    // static ones only. The method found belongs to the class that declares it, not to the one the
    // search started from.
    EXPECT_EQ(mono_method_get_class(FindMethod(derived, "TakesInt", false)), m_Class);
    EXPECT_EQ(FindMethod(derived, "StaticTakesInt", false), nullptr);
    EXPECT_NE(FindMethod(derived, "StaticTakesInt", true), nullptr);
    EXPECT_EQ(FindMethod(derived, "TakesInt", true), nullptr);
    EXPECT_EQ(FindVoidMethod(derived, "NoArguments"), Method("NoArguments"));
    EXPECT_EQ(FindVoidMethod(derived, "TakesInt"), nullptr);
    EXPECT_EQ(FindVoidMethod(derived, "StaticNoArguments"), nullptr);
    // StaticNoArguments ends in the same letters, yet the instance method must be the one
    // returned.
    EXPECT_EQ(FindGetMethodSubstringEndsWith(derived, "Arguments"), Method("NoArguments"));
    EXPECT_EQ(FindGetMethodSubstringEndsWith(derived, "NotThere"), nullptr);

    // The coroutine machinery finds an enumerator's current value this way.
    MonoObject* enumerator = CallMethodChecked(nullptr, m_Instance, Method("Counting"), nullptr, nullptr);
    ASSERT_NE(enumerator, nullptr);
    // The C# compiler puts the interface's name in front of an explicitly implemented property
    // getter. A search for the exact name get_Current would miss it, while matching the end of the
    // name works.
    MonoMethod* current = FindGetMethodSubstringEndsWith(mono_object_get_class(enumerator), "get_Current");
    ASSERT_NE(current, nullptr);
}

TEST_F(ScriptCalls, StaticCallsByNameReportWhatIsMissing)
{
    LogCapture log;
    // The cast selects the overload that takes a method. A null method has no name to print, which
    // is why the expected message has two spaces in a row.
    EXPECT_EQ(CallStaticMonoMethod(static_cast<MonoMethod*>(nullptr), nullptr), nullptr);
    // The class is looked up before the method, so a missing class is reported as such and the
    // method name is only quoted.
    EXPECT_EQ(CallStaticMonoMethod("NoSuchClass", "Anything", nullptr), nullptr);
    EXPECT_EQ(CallStaticMonoMethod("SetupCoroutine", "NoSuchMethod", nullptr), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Couldn't call method  because it wasn't found.",
                                  "Couldn't call method Anything because the class NoSuchClass couldn't be found.",
                                  "Couldn't call method NoSuchMethod in class SetupCoroutine because it wasn't found."}));
    for (const LoggedReport& report : log.Reports())
        EXPECT_EQ(report.mode, 4);

    log.Clear();
    // The log was cleared just above, so the count of 1 at the end also shows that this successful
    // call reported nothing.
    MonoObject* trace = CallStaticMonoMethod("StackTraceUtility", "ExtractStackTrace", nullptr);
    EXPECT_NE(trace, nullptr);
    // The engine's namespace first, then the editor's; scripts are not searched by this name.
    EXPECT_EQ(CallStaticMonoMethod("Invocations", "StaticNoArguments", nullptr), nullptr);
    EXPECT_EQ(log.Count(), 1u);
}

// Each way into a script must end in the same kind of report: null returned, one entry, and the
// file and line of the throw itself instead of those of the caller or a runtime frame.
TEST_F(ScriptCalls, AScriptExceptionIsLoggedAtTheScriptLineThatThrewIt)
{
    Object* context = Object::Produce(ClassID(Transform));
    const struct
    {
        const char* what;
        std::function<MonoObject*(ScriptCalls&)> call;
        const char* text;
        const char* marker;
    } cases[] = {
        {"a direct call", [&](ScriptCalls& t) { return CallMethodChecked(nullptr, t.m_Instance, t.Method("Throws"), nullptr, context); },
            "InvalidOperationException: thrown on purpose\n", "the line of the throw"},
        // Reflection wraps what the method threw: the report is about the inner exception.
        {"through the converter",
            [&](ScriptCalls& t) { return CallMethodChecked(nullptr, t.m_Instance, t.Method("ThrowsOnLong"), Int(1), context); },
            "InvalidOperationException: thrown through the converter\n", "the line of the converted throw"},
        // A message of several lines gets a line of its own, and the innermost frame is used.
        {"three calls deep",
            [&](ScriptCalls& t) { return CallMethodChecked(t.m_Class, nullptr, t.Method("StaticThrows"), Int(2), context); },
            "ArgumentException: deep\nsecond line\n\n", "the line of the deep throw"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(c.call(*this), nullptr);
        ASSERT_EQ(log.Count(), 1u);
        const LoggedReport& report = log.Reports()[0];
        EXPECT_EQ(report.message.find(c.text), 0u) << report.message;
        EXPECT_EQ(report.file, "Assets/Scripts/Invocations.cs") << report.message;
        // The expected line is looked up by a marker text in the script, so adding lines to
        // Invocations.cs does not break the test as long as the markers stay.
        EXPECT_EQ(report.line, GetTestScriptLine("Invocations.cs", c.marker)) << report.message;
        EXPECT_EQ(report.mode, kScriptExceptionMode);
        EXPECT_EQ(report.context, context);
        EXPECT_EQ(report.identifier, 0);
        EXPECT_EQ(report.errorNum, 0);
    }

    // The frames of the deep throw, innermost first, relative to the project.
    LogCapture log;
    // The argument 1 makes the method call itself once before it throws, so the trace holds two
    // frames of the same method.
    CallMethodChecked(m_Class, nullptr, Method("StaticThrows"), Int(1), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    // The text stops at the colon because the two frames need not share a line number.
    const std::string frame = "Invocations:StaticThrows(System.Int32 depth) (at Assets/Scripts/Invocations.cs:";
    const std::string& text = log.Reports()[0].message;
    const size_t first = text.find(frame);
    ASSERT_NE(first, std::string::npos) << text;
    // Searching from one past the first hit finds only a second, separate frame.
    EXPECT_NE(text.find(frame, first + 1), std::string::npos) << text;
    // Frames of the runtime's own wrappers and of reflection must not reach the log, as they mean
    // nothing to someone reading a script's trace.
    EXPECT_EQ(text.find("wrapper"), std::string::npos) << text;
    EXPECT_EQ(text.find("System.Reflection"), std::string::npos) << text;
    DestroyObject(context);
}

TEST_F(ScriptCalls, ExceptionReportsWithoutTheEnginesFormatterStillSayWhatWasThrown)
{
    LogCapture log;
    // A string is a valid managed object but no exception, so no text can be taken from it. The
    // report uses mode 4, not the one for script exceptions.
    LogException(String("not an exception"), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Couldn't extract exception string from exception"});
    EXPECT_EQ(log.Reports()[0].mode, 4);

    // A prefix goes in front of the text.
    MonoObject* exception = nullptr;
    // Invoking through Mono directly hands the exception back in the last argument.
    // CallMethodChecked would have logged it and returned only null.
    mono_runtime_invoke(Method("Throws"), m_Instance, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    log.Clear();
    LogException(exception, nullptr, "While testing: ");
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message.find("While testing: InvalidOperationException: thrown on purpose\n"), 0u);

    // Without a manager, and with an engine interface that lacks the formatter: the exception's
    // class and message.
    ManagerContext& context = GetManagerContext();
    // Emptied for a single call only. The slot is filled again before the next assertion, because
    // a failed assertion leaves the test and would leave later tests without a manager.
    context.m_Managers[ManagerContext::kMonoManager] = nullptr;
    log.Clear();
    LogException(exception, nullptr);
    context.m_Managers[ManagerContext::kMonoManager] = m_Manager;
    ASSERT_EQ(log.Count(), 1u);
    // This fallback has neither a trailing newline nor stack frames, so there is no place to point
    // to: the line is -1 and the file is empty.
    EXPECT_EQ(log.Reports()[0].message, "InvalidOperationException: thrown on purpose");
    EXPECT_EQ(log.Reports()[0].line, -1);
    EXPECT_EQ(log.Reports()[0].file, "");

    // Changing the name alone does nothing to what is loaded, so the assemblies are loaded again
    // below with the sparse one in slot 0.
    m_Manager->SetAssemblyName(0, kSparseEngineAssembly, "Halvo Engine Special");
    {
        // Reports made during the load are not under test. This capture covers the load, and the
        // outer log is cleared afterwards.
        LogCapture missing;
        m_Manager->LoadAllNecessaryAssemblies();
    }
    log.Clear();
    LogException(exception, nullptr);
    // Copied before the reload, so that anything logged while the normal runtime is restored does
    // not enter the comparison.
    const std::vector<std::string> reported = log.Messages();
    ReloadManagedRuntime();
    EXPECT_EQ(reported, std::vector<std::string>{"InvalidOperationException: thrown on purpose"});
}

// Scripts have no engine class of their own and map to MonoBehaviour, and so do scriptable
// objects. A class with an engine counterpart maps to that one. Strings, value types, plain script
// classes and null give -1.
TEST_F(ScriptCalls, ManagedClassesMapToTheEngineClassTheyStandFor)
{
    const struct
    {
        MonoClass* klass;
        int classID;
    } cases[] = {
        {GetTestScriptClass("AllSlots"), ClassID(MonoBehaviour)},
        {GetTestScriptClass("ScriptableThing"), ClassID(MonoBehaviour)},
        {m_Manager->GetCommonClasses().scriptableObject, ClassID(MonoBehaviour)},
        {m_Manager->ClassIDToMonoClass(ClassID(Transform)), ClassID(Transform)},
        {m_Manager->GetCommonClasses().collider, ClassID(Collider)},
        {m_Manager->GetCommonClasses().engineObject, ClassID(Object)},
        {mono_get_string_class(), -1},
        {m_Manager->GetCommonClasses().vector3, -1},
        {GetTestScriptClass("NotAScript"), -1},
        {nullptr, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetClassIDFromMonoClass(c.klass), c.classID) << (c.klass != nullptr ? mono_class_get_name(c.klass) : "null");
}
