#pragma once
// What the shaders' layer lends the shader language below it. Start-up calls it once, from the
// top layer down, beside the class registration.
void InstallShadersIntoLowerLayers();
