#pragma once
// The screen as input sees it: whether it stands upright and its height in points, which turn
// touch locations into screen positions and screen positions into GUI positions. The screen
// manager installs its answers when it starts; until then input assumes the upright 320 x 480
// screen that the screen manager starts with.

// The answers; a null member falls back to the upright screen's.
struct InputScreenQueries
{
    bool (*isVerticalOrientation)();
    float (*height)();
};

void SetInputScreenQueries(const InputScreenQueries& queries);

bool InputScreenIsVerticalOrientation();
float InputScreenHeight();
