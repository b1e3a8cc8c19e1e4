#include "Runtime/BaseClasses/TagManager.h"

IMPLEMENT_CLASS(TagManager)
