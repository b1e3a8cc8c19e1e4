#pragma once
// Opening a web address outside the player: the desktop's opener (xdg-open) gets the address as
// its one argument, never through a shell, and only for http, https and mailto addresses; others
// are ignored without a word. A host without a desktop installs a handler of its own.
#include <string>

struct OpenURLHooks
{
    void (*openURL)(const std::string& url);
};
// Null puts the desktop's opener back.
void SetOpenURLHooks(const OpenURLHooks* hooks);
void OpenURL(const std::string& url);

// Whether the address is one the desktop is asked to open.
bool IsOpenableURL(const std::string& url);
// Starts the opener on the address without waiting for it; false when it could not be started.
bool OpenURLOnDesktop(const std::string& url);
