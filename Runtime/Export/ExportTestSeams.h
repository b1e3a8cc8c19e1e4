#pragma once
// Where tests step into the bindings: a collection forced in the middle of a cast of all hits, and
// the exceptions the input bindings raise caught before they reach a script. Not layer hooks: the
// player never sets them.

namespace TestSeams
{
// Called after each hit of a cast of all hits has its collider's script object; null (the
// default) calls nothing.
void SetRaycastAllElementHook(void (*hook)(int index));

// Raises an exception with the message in the calling script. The input bindings raise through
// this; null puts back the script host's engine exception.
typedef void ScriptExceptionRaiser(const char* message);
void SetInputBindingExceptionRaiser(ScriptExceptionRaiser* raiser);
}
