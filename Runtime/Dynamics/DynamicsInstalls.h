#pragma once
// What physics lends the layers below it. Start-up calls it once, from the top layer down, beside
// the class registration.
void InstallDynamicsIntoLowerLayers();
