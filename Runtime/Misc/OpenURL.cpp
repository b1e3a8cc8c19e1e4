/*
 * Passes addresses on to whatever handler gOpener holds, which at the start is the desktop one.
 * That handler filters with IsOpenableURL and then starts a separate process through
 * OpenURLOnDesktop. The filter belongs to the desktop path alone, so an installed handler gets
 * each address as the caller gave it.
 */
#include "Runtime/Misc/OpenURL.h"

#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/Word.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
bool HasScheme(const std::string& url, const char* scheme)
{
    const std::string prefix(scheme);
    return url.size() > prefix.size() && ToLower(url.substr(0, prefix.size())) == prefix;
}
}

namespace
{
void OpenOnDesktop(const std::string& url)
{
    if (IsOpenableURL(url))
        OpenURLOnDesktop(url);
}

const OpenURLHooks kDesktop = {&OpenOnDesktop};
LayerHook<OpenURLHooks> gOpener(kDesktop);
}

void SetOpenURLHooks(const OpenURLHooks* hooks)
{
    gOpener.Install(hooks);
}

bool IsOpenableURL(const std::string& url)
{
    // The address must be one word of text: a control character could end it early.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return HasScheme(url, "http://") || HasScheme(url, "https://") || HasScheme(url, "mailto:");
}

bool OpenURLOnDesktop(const std::string& url)
{
    char program[] = "xdg-open";
    // The argument array takes non-const pointers, hence the writable copies.
    std::string address = url;
    char* argv[] = {program, &address[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    // The opener is not waited for here; its exit is collected off the main thread.
    std::thread([pid] {
        int status = 0;
        // Collecting the exit status keeps the finished child from staying behind as a zombie.
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void OpenURL(const std::string& url)
{
    gOpener->openURL(url);
}
