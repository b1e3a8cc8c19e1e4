#pragma once
// What the cameras and renderers lend the layers below them. Start-up calls it once, from the top
// layer down, beside the class registration.
void InstallCameraIntoLowerLayers();
