#pragma once
// What the shader language lends the graphics layer below it. Start-up calls it once, from the
// top layer down, beside the class registration.
void InstallVarnixIntoLowerLayers();
