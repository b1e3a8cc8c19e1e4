/*
 * Answers input's questions about the screen through a replaceable pair of functions, upright
 * until a layer installs its own. The default height asks the installed orientation, so a layer
 * reusing it gets 320 when sideways.
 */
#include "Runtime/Input/InputScreen.h"

#include "Runtime/Utilities/LayerHook.h"

namespace
{
bool UprightScreen()
{
    return true;
}

// The height follows whichever orientation is installed.
float UprightScreenHeight()
{
    return InputScreenIsVerticalOrientation() ? 480.0f : 320.0f;
}

const InputScreenHooks kUprightScreen = {&UprightScreen, &UprightScreenHeight};
LayerHook<InputScreenHooks> gScreen(kUprightScreen);
}

void SetInputScreenHooks(const InputScreenHooks* hooks)
{
    gScreen.Install(hooks);
}

const InputScreenHooks& GetDefaultInputScreenHooks()
{
    return kUprightScreen;
}

bool InputScreenIsVerticalOrientation()
{
    return gScreen->isVerticalOrientation();
}

float InputScreenHeight()
{
    return gScreen->height();
}
