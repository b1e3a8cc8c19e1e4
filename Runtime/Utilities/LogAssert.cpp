/*
 * Turns a report into at most one console print and one hook call. DebugStringToFile takes a
 * process-wide guard, lets the preprocessor hook rewrite the message and its position, picks a
 * console route from the mode bits, prints, hands the same rewritten text to the console hook and
 * then frees the guard. The hooks are plain process-wide pointers that the Register functions
 * replace; null switches a hook off.
 */
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
LogPreprocessor* gPreprocessor = nullptr;
LogToConsoleFunc* gLogToConsoleFunc = nullptr;
RemoveLogFunc* gRemoveLog = nullptr;
// Reports can arrive from download threads too; an atomic keeps the count whole.
std::atomic<int> gReportDepth{0};
FILE* gConsoleFile = nullptr;

typedef void ConsoleRoute(const char* format, ...);
}

void printf_consolev(const char* format, va_list args)
{
    if (gConsoleFile == nullptr)
        gConsoleFile = stdout;
    if (gConsoleFile == nullptr)
        return;
    vfprintf(gConsoleFile, format, args);
    // Flushed after each print, so the text has left the C library's buffer even if the process
    // dies straight after.
    fflush(gConsoleFile);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(format, args);
    va_end(args);
}

void InternalErrorConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(format, args);
    va_end(args);
}

void InternalLogConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(format, args);
    va_end(args);
}

void InternalIgnoreConsole(const char*, ...)
{
}

void RegisterLogPreprocessor(LogPreprocessor* preprocessor)
{
    gPreprocessor = preprocessor;
}

void RegisterLogToConsole(LogToConsoleFunc* callback)
{
    gLogToConsoleFunc = callback;
}

void RegisterRemoveLog(RemoveLogFunc* removeLog)
{
    gRemoveLog = removeLog;
}

void RemoveErrorWithIdentifierFromConsole(int identifier)
{
    if (gRemoveLog)
        gRemoveLog(identifier);
}

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode, Object* context, int identifier)
{
    // A report raised while another is being written (from a hook or the console itself) is dropped.
    int expected = 0;
    // The guard goes from 0 to 1 in one atomic step and never waits, so a report that another
    // thread raises meanwhile is dropped as well.
    if (!gReportDepth.compare_exchange_strong(expected, 1))
        return;

    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    // Declared outside the block below because message and file may point into these strings until
    // the hook call at the end.
    std::string messageCopy;
    std::string fileCopy;
    long lineValue = line;
    if (gPreprocessor && (mode & kLogDontPreprocess) == 0)
    {
        messageCopy = message;
        fileCopy = file;
        gPreprocessor(messageCopy, errorNum, fileCopy, &lineValue, mode, context);
        message = messageCopy.c_str();
        file = fileCopy.c_str();
    }

    ConsoleRoute* route;
    // kLogDontShowIfCallback is tested first and outranks the other bits: with a console hook
    // installed, the text goes to the hook alone. kLogFatalError (0x8011) holds neither 4 nor
    // 0x400, so it takes the error route.
    if (mode & kLogDontShowIfCallback)
        route = gLogToConsoleFunc ? InternalIgnoreConsole : InternalLogConsole;
    else if (mode & (kLogLog | 0x400))
        route = InternalLogConsole;
    else
        route = InternalErrorConsole;

    const bool multiLine = std::strchr(message, '\n') != nullptr;
    if (errorNum == 0)
        route(multiLine ? "%s \n(Filename: %s Line: %li)\n\n" : "%s (Filename: %s Line: %li)\n", message, file, lineValue);
    else
        route(multiLine ? "%s \n(Error: %li Filename: %s Line: %li)\n\n" : "%s (Error: %li Filename: %s Line: %li)\n", message, (long)errorNum, file, lineValue);

    if (gLogToConsoleFunc)
        gLogToConsoleFunc(std::string(message), errorNum, file, lineValue, mode, context, identifier);

    gReportDepth.fetch_sub(1);
}

void DebugStringToFile(const std::string& message, int errorNum, const char* file, int line, int mode, Object* context, int identifier)
{
    DebugStringToFile(message.c_str(), errorNum, file, line, mode, context, identifier);
}
