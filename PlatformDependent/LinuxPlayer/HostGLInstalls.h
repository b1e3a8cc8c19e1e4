#pragma once
// What the host's GL contexts lend the graphics device: EGL's lookup of the GL extensions' entry
// points. The host's start-up calls this, and so does whatever else draws on a context of the
// host's (the tests' shared context, the benchmarks), before the first device is made.
void InstallHostGLIntoLowerLayers();
