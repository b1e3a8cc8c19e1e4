#pragma once
// A benchmark that must start from a fresh process (a cold start, a runtime that starts once a
// process) runs this program's own benchmark of the name in a child and reads what it left.
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// Runs this program's benchmark `name` alone in a child, with the environment changed as given (a
// name with an empty value is removed, one with a value set to it); true when it ended well. The
// child's standard output is dropped: its own table would land among the parent's figures.
inline bool RunBenchmarkChild(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || text.compare(0, change.first.size() + 1, change.first + "=") == 0;
        if (!replaced)
            variables.push_back(text);
    }
    for (const auto& change : changes)
        if (!change.second.empty())
            variables.push_back(change.first + "=" + change.second);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--benchmark_filter=^" + name + "/";
    std::vector<char*> argv = {&self[0], &filter[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
