/*
 * Provides two entry points whose calls leave all state unchanged.
 */
#include "Runtime/Shaders/Varnix.h"

namespace Varnix
{
void InitVarnix()
{
}

void R2TPass::DidClearAllTempRenderTextures()
{
}
}
