#pragma once
// Sends the standard output nowhere while it lives, so a benchmark's figures stay readable and
// it times the work, not the terminal: the player's console lines, a damaged clip naming what
// it lost each time it takes it. Errors still reach the standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class QuietConsole
{
public:
    QuietConsole()
    {
        std::fflush(stdout);
        m_Console = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietConsole()
    {
        std::fflush(stdout);
        dup2(m_Console, STDOUT_FILENO);
        close(m_Console);
    }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    int m_Console;
};
