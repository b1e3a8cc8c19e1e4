#pragma once
// What the Linux host lends the layers below it: its two callbacks to the player's entry points
// and its handling of web addresses. Its start-up calls this first, before the layers below
// install theirs.
void InstallLinuxPlayerIntoLowerLayers();
