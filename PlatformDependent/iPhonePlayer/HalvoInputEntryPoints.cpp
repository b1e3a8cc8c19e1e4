#include "PlatformDependent/iPhonePlayer/HalvoInputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/iPhoneMouseSimulation.h"

#include "Runtime/PlayerLoop/LevelLoading.h"

void HalvoSendTouchesBegin(const iphone::PlatformTouch* touches, size_t touchCount,
    const iphone::TouchIdentity* allTouches, size_t allTouchCount)
{
    iphone::OnProcessTouchEvents(touches, touchCount, allTouches, allTouchCount);
}

void HalvoSendTouchesEnded(const iphone::PlatformTouch* touches, size_t touchCount,
    const iphone::TouchIdentity* allTouches, size_t allTouchCount)
{
    iphone::OnProcessTouchEvents(touches, touchCount, allTouches, allTouchCount);
}

void HalvoSendTouchesCancelled(const iphone::PlatformTouch* touches, size_t touchCount,
    const iphone::TouchIdentity* allTouches, size_t allTouchCount)
{
    iphone::OnProcessTouchEvents(touches, touchCount, allTouches, allTouchCount);
}

void HalvoSendTouchesMoved(const iphone::PlatformTouch* touches, size_t touchCount,
    const iphone::TouchIdentity* allTouches, size_t allTouchCount)
{
    iphone::OnProcessTouchEvents(touches, touchCount, allTouches, allTouchCount);
}

void HalvoDidAccelerate(float x, float y, float z, double timestamp)
{
    iphone::OnDidAccelerate(Vector3f(x, y, z), timestamp);
}

void HalvoSendScrollWheel(float deltaX, float deltaY)
{
    if (!GetPlayerPause())
        iphone::QueueScrollWheel(nullptr, Vector2f(deltaX, deltaY));
}

void HalvoSendScrollWheelAt(const Vector2f& location, float deltaX, float deltaY)
{
    if (!GetPlayerPause())
        iphone::QueueScrollWheel(&location, Vector2f(deltaX, deltaY));
}

void HalvoInputProcess()
{
    if (!GetPlayerPause())
        InputProcess();
}
