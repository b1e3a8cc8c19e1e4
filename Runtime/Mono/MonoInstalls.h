#pragma once
// What the script host lends the layers below it: script behaviours to the component operations,
// script twins to every object, script fields and events to animation, GUI methods to the GUI
// manager, script passes to the shader language, built-in script assets to the resources and the
// threads that run managed code to the crash handler.
// Start-up calls it once, from the top layer down, beside the class registration.
void InstallMonoIntoLowerLayers();
