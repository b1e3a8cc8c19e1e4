/*
 * Emits the manager's class registration; there is no other code.
 */
#include "Runtime/Camera/PipelineManager.h"

IMPLEMENT_CLASS(PipelineManager)
