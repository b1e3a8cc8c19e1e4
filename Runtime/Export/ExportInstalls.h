#pragma once
// What the scripting interface's bindings lend the layers below them: their internal calls and
// the release of the records scripts held to the script host, collision records to script
// handlers, and hit records to character controllers. Start-up calls it once, first of the
// engine's installs, beside the class registration.
void InstallExportIntoLowerLayers();
