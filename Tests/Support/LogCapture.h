#pragma once
// Collects every report made through DebugStringToFile while it lives, so tests can
// check which messages an operation logged.
#include <string>
#include <vector>

class Object;

struct LoggedReport
{
    std::string message;
    int errorNum;
    std::string file;
    long line;
    int mode;
    Object* context;
    int identifier;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LoggedReport>& Reports() const { return m_Reports; }
    size_t Count() const { return m_Reports.size(); }
    // True when some report's message contains the text.
    bool Contains(const std::string& text) const;
    // Number of reports whose message contains the text.
    int CountContaining(const std::string& text) const;
    std::vector<std::string> Messages() const;
    void Clear() { m_Reports.clear(); }

private:
    std::vector<LoggedReport> m_Reports;
    LogCapture* m_Previous;
    static LogCapture* s_Current;
    static void Callback(const std::string& message, int errorNum, const char* file, long line, int mode, Object* context, int identifier);
};

// The text with each place where what stands replaced by with: log lines that name a test's own
// temporary paths, made comparable with lines written down in the test.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with);
