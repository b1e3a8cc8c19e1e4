/*
 * Records log reports by registering one static callback and passing each report to the current
 * capture. Captures nest as a stack through the previous pointer: the innermost one alone receives
 * reports, and its destructor hands the role back, so they must be destroyed in reverse order of
 * creation.
 */
#include "Tests/Support/LogCapture.h"
#include "Runtime/Utilities/LogAssert.h"

LogCapture* LogCapture::s_Current = nullptr;

LogCapture::LogCapture()
    : m_Previous(s_Current)
{
    s_Current = this;
    RegisterLogToConsole(Callback);
}

LogCapture::~LogCapture()
{
    s_Current = m_Previous;
    // The outermost capture unregisters the callback; an inner one leaves it registered for the
    // capture it returns to.
    RegisterLogToConsole(s_Current ? Callback : nullptr);
}

void LogCapture::Callback(const std::string& message, int errorNum, const char* file, long line, int mode, Object* context, int identifier)
{
    if (s_Current)
        s_Current->m_Reports.push_back(LoggedReport{message, errorNum, file ? file : "", line, mode, context, identifier});
}

bool LogCapture::Contains(const std::string& text) const
{
    return CountContaining(text) > 0;
}

int LogCapture::CountContaining(const std::string& text) const
{
    int n = 0;
    for (const LoggedReport& r : m_Reports)
        if (r.message.find(text) != std::string::npos)
            ++n;
    return n;
}

std::vector<std::string> LogCapture::Messages() const
{
    std::vector<std::string> out;
    for (const LoggedReport& r : m_Reports)
        out.push_back(r.message);
    return out;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    // An empty search text matches everywhere, so the loop below would never end.
    if (what.empty())
        return text;
    // Searching resumes after the inserted text, so replacing "a" with "aa" ends.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}
