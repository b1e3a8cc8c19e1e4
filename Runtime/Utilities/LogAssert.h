/*
 * Declares the report call, the mode bits that steer it and the hooks that can rewrite, receive or
 * remove a report. The macros at the end add the caller's file and line and a mode, and both
 * overloads of DebugStringToFile lead to the same code.
 */
#pragma once
// The engine's one reporting channel: every error, warning and log line goes through
// DebugStringToFile, which prints it with its source position and hands it to the hooks.
#include <cstdarg>
#include <string>

class Object;

// Bits that can be combined. DebugStringToFile itself acts on kLogLog (log route),
// kLogDontShowIfCallback (no console print when a hook is installed) and kLogDontPreprocess (no
// preprocessor call); the other named bits only travel on to the hooks.
enum LogMode
{
    kLogError = 1,
    kLogAssert = 2,
    kLogLog = 4,
    kLogDontShowIfCallback = 0x8,
    kLogFatal = 0x10,
    kLogDontPreprocess = 0x20,
    kLogAssemblyError = 0x40,
    kLogScriptException = 0x100,
    kLogScriptCompileWarning = 0x800,
    kLogScriptingLog = 0x4000,
    kLogScriptingWarning = 0x200,
    // Same value as kLogScriptException, so a hook cannot tell the two apart by mode.
    kLogScriptingError = 0x100,
    kLogFatalError = 0x8011,
};

// Edits message, file and line in place before anything is printed; the console hook then receives
// the edited values too.
typedef void LogPreprocessor(std::string& message, int errorNum, std::string& file, long* line, int mode, Object* context);
typedef void LogToConsoleFunc(const std::string& message, int errorNum, const char* file, long line, int mode, Object* context, int identifier);
typedef void RemoveLogFunc(int identifier);

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode, Object* context = nullptr, int identifier = 0);
void DebugStringToFile(const std::string& message, int errorNum, const char* file, int line, int mode, Object* context = nullptr, int identifier = 0);

void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printf_consolev(const char* format, va_list args);

void RegisterLogPreprocessor(LogPreprocessor* preprocessor);
// The player installs neither of these; tests and tools do.
void RegisterLogToConsole(LogToConsoleFunc* callback);
void RegisterRemoveLog(RemoveLogFunc* removeLog);
void RemoveErrorWithIdentifierFromConsole(int identifier);

void InternalErrorConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalLogConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalIgnoreConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define ErrorString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogError)
#define ErrorStringObject(msg, obj) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogError, obj)
#define LogString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogLog)
#define LogStringObject(msg, obj) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogLog, obj)
#define FatalErrorString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogFatalError)
#define ErrorStringWithNumber(msg, num) DebugStringToFile(msg, num, __FILE__, __LINE__, kLogError)
