#include "Runtime/Shaders/CGProgram.h"

IMPLEMENT_CLASS(CGProgram)
