#pragma once
// The screen as input sees it: whether it stands upright and its height in points, which turn
// touch locations into screen positions and screen positions into GUI positions. The screen
// manager's layer installs its answers; the default is the upright 320 x 480 screen that the
// screen manager starts with.

struct InputScreenHooks
{
    bool (*isVerticalOrientation)();
    float (*height)();
};
// Null puts the default back.
void SetInputScreenHooks(const InputScreenHooks* hooks);
// The upright screen's answers, for a layer that has no screen of its own yet.
const InputScreenHooks& GetDefaultInputScreenHooks();

bool InputScreenIsVerticalOrientation();
float InputScreenHeight();
