/*
 * Checks the text that a log report prints and the hooks it passes through. A report goes first to
 * the preprocessor, which may rewrite it, and then to stdout and the log callback. PrintReport
 * catches the stdout side, while LogCapture or a hand-made hook records the callback side. The
 * hooks stay installed until replaced, so tests that set one directly put nullptr back.
 */
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Returns what one report writes to stdout. GoogleTest allows a single stdout capture at a time,
// so don't call this while another is running.
std::string PrintReport(const char* message, int errorNum, const char* file, int line, int mode)
{
    testing::internal::CaptureStdout();
    DebugStringToFile(message, errorNum, file, line, mode);
    return testing::internal::GetCapturedStdout();
}

struct FormatCase
{
    const char* message;
    int errorNum;
    const char* expected;
};

class LogFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(LogFormat, PrintsTheLineByteForByte)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(c.expected, PrintReport(c.message, c.errorNum, "Runtime/A.cpp", 12, kLogError));
    // The mode does not alter the text: an error and a plain log print the same line.
    EXPECT_EQ(c.expected, PrintReport(c.message, c.errorNum, "Runtime/A.cpp", 12, kLogLog));
}

// The error number appears only when it is not 0, and negative ones count. A newline anywhere in
// the message, even at its end, moves the location to a line of its own and adds an empty line
// after it.
INSTANTIATE_TEST_SUITE_P(AllForms, LogFormat, testing::Values(
    FormatCase{"boom", 0, "boom (Filename: Runtime/A.cpp Line: 12)\n"},
    FormatCase{"", 0, " (Filename: Runtime/A.cpp Line: 12)\n"},
    FormatCase{"boom", 7, "boom (Error: 7 Filename: Runtime/A.cpp Line: 12)\n"},
    FormatCase{"boom", -3, "boom (Error: -3 Filename: Runtime/A.cpp Line: 12)\n"},
    FormatCase{"two\nlines", 0, "two\nlines \n(Filename: Runtime/A.cpp Line: 12)\n\n"},
    FormatCase{"end\n", 5, "end\n \n(Error: 5 Filename: Runtime/A.cpp Line: 12)\n\n"}));

struct Recorded
{
    // Static because the hooks are static functions with no object to keep results in. It outlives
    // a test, so clear it before use.
    static std::vector<std::string> seen;
    static void Reentrant(const std::string& message, int, const char*, long, int, Object*, int)
    {
        seen.push_back(message);
        // Let through, this report would call the hook again and recurse without end.
        DebugStringToFile("inner", 0, "x", 1, kLogError);
    }
    // The message and file come by reference and the line by pointer, so changes made here reach
    // the printed line and the callback.
    static void Rewrite(std::string& message, int, std::string& file, long* line, int, Object*)
    {
        message = "rewritten " + message;
        file = "other.cpp";
        *line = 99;
        DebugStringToFile("from preprocessor", 0, "x", 1, kLogError);
    }
};
std::vector<std::string> Recorded::seen;

TEST(Log, ReportFromInsideTheCallbackIsDropped)
{
    Recorded::seen.clear();
    RegisterLogToConsole(Recorded::Reentrant);
    testing::internal::CaptureStdout();
    DebugStringToFile("outer", 0, "f.cpp", 3, kLogError);
    std::string out = testing::internal::GetCapturedStdout();
    // Unhook before the checks, since a failing ASSERT returns at once and would leave the hook in
    // place for later tests.
    RegisterLogToConsole(nullptr);
    EXPECT_EQ("outer (Filename: f.cpp Line: 3)\n", out);
    ASSERT_EQ(1u, Recorded::seen.size());
    EXPECT_EQ("outer", Recorded::seen[0]);
}

TEST(Log, PreprocessorRewritesUnlessTheModeSaysNot)
{
    RegisterLogPreprocessor(Recorded::Rewrite);
    LogCapture capture;
    EXPECT_EQ("rewritten msg (Filename: other.cpp Line: 99)\n", PrintReport("msg", 0, "f.cpp", 3, kLogError));
    // With this mode the preprocessor is passed over, so text, file and line come out as given.
    EXPECT_EQ("msg (Filename: f.cpp Line: 3)\n", PrintReport("msg", 0, "f.cpp", 3, 0x24));
    RegisterLogPreprocessor(nullptr);

    // Two reports and not three: the one Rewrite makes from inside the preprocessor is dropped.
    ASSERT_EQ(2u, capture.Count());
    EXPECT_EQ("rewritten msg", capture.Reports()[0].message);
    EXPECT_EQ("other.cpp", capture.Reports()[0].file);
    EXPECT_EQ(99, capture.Reports()[0].line);
    EXPECT_EQ("msg", capture.Reports()[1].message);
}

TEST(Log, DontShowIfCallbackModeStillReachesTheCallback)
{
    EXPECT_EQ("quiet (Filename: f.cpp Line: 1)\n", PrintReport("quiet", 0, "f.cpp", 1, kLogDontShowIfCallback));
    // From here on a callback is installed, so the same call prints nothing and only the callback
    // gets it.
    LogCapture capture;
    EXPECT_EQ("", PrintReport("quiet", 0, "f.cpp", 1, kLogDontShowIfCallback));
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("quiet", capture.Reports()[0].message);
}

TEST(Log, CallbackReceivesEveryFieldAndRemoveHookIsOptional)
{
    LogCapture capture;
    int stand_in = 0;
    // Only the address matters: it is compared below and never read through as an Object.
    Object* context = reinterpret_cast<Object*>(&stand_in);
    testing::internal::CaptureStdout();
    DebugStringToFile("m", 4, "f.cpp", 8, 0x804, context, 17);
    EXPECT_EQ("m (Error: 4 Filename: f.cpp Line: 8)\n", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, capture.Count());
    const LoggedReport& r = capture.Reports()[0];
    EXPECT_EQ("m", r.message);
    EXPECT_EQ(4, r.errorNum);
    EXPECT_EQ("f.cpp", r.file);
    EXPECT_EQ(0x804, r.mode);
    EXPECT_EQ(8, r.line);
    EXPECT_EQ(context, r.context);
    EXPECT_EQ(17, r.identifier);

    RemoveErrorWithIdentifierFromConsole(5); // no hook installed: nothing happens
    // Static so that the lambda can set it without a capture.
    static int removed = 0;
    RegisterRemoveLog([](int id) { removed = id; });
    RemoveErrorWithIdentifierFromConsole(5);
    RegisterRemoveLog(nullptr);
    EXPECT_EQ(5, removed);
}

TEST(Log, PrintfConsoleAddsNothing)
{
    testing::internal::CaptureStdout();
    printf_console("%d-%s", 3, "x");
    InternalIgnoreConsole("never %d", 1);
    EXPECT_EQ("3-x", testing::internal::GetCapturedStdout());
}
// Whatever folder the engine was built in, its log lines name files from the project's root.
TEST(Log, FileNamesAreRelativeToTheProjectsRoot)
{
    LogCapture log;
    File unopened;
    char byte = 0;
    // Reading a file that was never opened returns 0 and logs the first of the two reports, from
    // inside File.cpp.
    EXPECT_EQ(unopened.Read(0, &byte, 1), 0);
    ErrorString("from the test");
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Reports()[0].file, "Runtime/Utilities/File.cpp");
    EXPECT_EQ(log.Reports()[1].file, "Tests/Utilities/LogAssertTests.cpp");
}

} // namespace
