#pragma once
// The class-keeping calls that main makes before the player starts. Static libraries drop every
// object file nobody refers to; these calls refer to each class's unit, so each class's static
// registration stays in the program. Each prints one line per class of its group.

void RegisterAnimationClasses();
void RegisterAudioClasses();
void RegisterManagerClasses();
void RegisterDynamicsClasses();
void RegisterRenderingClasses();
void RegisterAuxClasses();
void RegisterParticleClasses();
void RegisterGUIClasses();

// All eight, in the order main calls them.
void CallClassKeepAliveFunctions();
