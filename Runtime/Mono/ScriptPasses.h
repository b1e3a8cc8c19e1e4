#pragma once
// The script host's side of the shader language's script passes: script objects made by class
// name, their first two fields given the material and renderer being drawn, and their methods
// called. The script host installs it (MonoInstalls.cpp); it acts while the managed runtime runs.
#include "External/varnix/Library/specialpasses.h"

extern const Varnix::ScriptPassHooks kScriptHostPassHooks;
