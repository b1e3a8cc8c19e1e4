#include "Runtime/Filters/Misc/Font.h"

IMPLEMENT_CLASS(Font)
