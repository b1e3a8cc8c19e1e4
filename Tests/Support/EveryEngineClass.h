#pragma once
// The preparation of the test programs above the lower libraries: every library installs into the
// layers below it and every engine class is kept, as in the player, asset files are written with the engine classes' byte-order rules, and
// sound goes to the loopback device, never the machine's own.
void KeepEveryEngineClass();
