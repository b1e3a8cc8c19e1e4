/*
 * Registers the class with the object system and adds nothing else.
 */
#include "Runtime/Camera/Pipeline.h"

IMPLEMENT_CLASS(Pipeline)
