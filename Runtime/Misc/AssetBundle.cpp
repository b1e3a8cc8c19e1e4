#include "Runtime/Misc/AssetBundle.h"

IMPLEMENT_CLASS(AssetBundle)
