#pragma once
// The script host's side of the shader language's script passes: script objects made by class
// name, their first two fields given the material and renderer being drawn, and their methods
// called.

// Installs the host while the managed runtime runs; false takes it away.
void InstallScriptPassHost(bool install);
