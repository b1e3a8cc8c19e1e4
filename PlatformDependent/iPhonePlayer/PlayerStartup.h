#pragma once
// The player's start-up in its stages, the graphics device on the host's surface, and the quit.
// HalvoInitApplication and HalvoCleanup run them; they are separate so that each stage can be
// tried on its own.
#include <string>

class GfxDevice;

// Creates the persistent manager on the data folder, registers the classes and preloads the
// settings managers from "mainData"; false, with the reason printed, when a step fails.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
// Starts the graphics side of the classes and loads the global managers from "mainData"; false,
// with the reason printed, when a step fails. The flag is passed on and not used.
bool PlayerInitEngineGraphics(bool flag);

// Opens the host's window surface and makes the device on it; null when the host cannot.
GfxDevice* CreateGLESGfxDevice();
// Hands the frame just drawn and its statistics to the host.
void PresentContextGLES();

// The quit: pauses the player, tells the scripts, writes the preferences and shuts input and
// the persistent manager down. A script may cancel it unless forceQuit is set; false then, and
// the player runs on. With cleanUpEngine every object and the managed runtime go too.
bool PlayerCleanup(bool cleanUpEngine, bool forceQuit);
