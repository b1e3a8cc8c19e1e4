#pragma once
// What the player's entry points lend the layers below them, and the list of every engine
// library's installs. The host's start-up calls its own installs, then these, from the top layer
// down, beside the class registration; the data builder and the tests call the same functions.

// The graphics device is made on the host's surface and presents through the host.
void InstallPlayerIntoLowerLayers();

// Every engine library's installs into the layers below it, from the scripting interface's
// bindings down to input: what any program that runs the engine calls once before it starts it.
// A library that starts lending to a lower layer adds its install function here, in its place.
void InstallEngineLayers();
