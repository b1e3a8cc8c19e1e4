#pragma once
// What the input and time layer lends the layers below it. Start-up calls it once, from the top
// layer down, beside the class registration.
void InstallInputIntoLowerLayers();
