#pragma once
// Drives the touch slots the way the host and the player do: host callbacks between ticks,
// then the input step, the frame's axis update and the end of the frame.
#include "PlatformDependent/iPhonePlayer/iPhoneMouseSimulation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScreen.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace TouchTest
{
inline iphone::PlatformTouch Finger(iphone::TouchIdentity id, int phase, float x, float y, float previousX, float previousY,
    double timestamp = 0.0, int tapCount = 1)
{
    iphone::PlatformTouch touch;
    touch.identity = id;
    touch.phase = phase;
    touch.location = Vector2f(x, y);
    touch.previousLocation = Vector2f(previousX, previousY);
    touch.tapCount = tapCount;
    touch.timestamp = timestamp;
    return touch;
}

// A finger standing where it was.
inline iphone::PlatformTouch Still(iphone::TouchIdentity id, int phase, float x, float y, double timestamp = 0.0)
{
    return Finger(id, phase, x, y, x, y, timestamp);
}

// One host callback with the fingers that changed and every finger still down.
inline void Send(std::initializer_list<iphone::PlatformTouch> changed, std::initializer_list<iphone::TouchIdentity> all)
{
    const std::vector<iphone::PlatformTouch> touches(changed);
    const std::vector<iphone::TouchIdentity> identities(all);
    iphone::OnProcessTouchEvents(touches.data(), touches.size(), identities.data(), identities.size());
}

inline std::vector<iPhoneTouch> VisibleTouches()
{
    std::vector<iPhoneTouch> touches;
    for (int i = 0; i < iphone::GetTouchCount(); ++i)
    {
        iPhoneTouch touch;
        EXPECT_TRUE(iphone::GetTouch(i, touch));
        touches.push_back(touch);
    }
    return touches;
}

// An input manager in its slot, touch slots as at load, a fresh mouse simulation and the upright screen.
class TouchInput : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = m_Input;
        SetInputScreenHooks(nullptr);
        iphone::gMouseSimulation = iphone::MouseSimulationState();
        // As at load: slots that were never used, whatever earlier tests left in them.
        for (iphone::Touch& slot : iphone::gTouches)
            slot = iphone::Touch();
        InputInit();
        m_QueuedBefore = GetGUIManager().GetQueuedEvents().size();
    }

    void TearDown() override
    {
        InputShutdown();
        SetInputScreenHooks(nullptr);
        DestroyObject(m_Input);
    }

    // The tick: the input step and the frame's axes; the frame's end comes with EndFrame.
    void Tick(float deltaTime = 0.1f)
    {
        InputProcess();
        m_Input->ProcessInput(deltaTime);
    }

    void EndFrame() { m_Input->InputEndFrame(); }

    // GUI events queued since the test started, or since the last call.
    std::vector<InputEvent> TakeGUIEvents()
    {
        const std::deque<InputEvent>& queue = GetGUIManager().GetQueuedEvents();
        std::vector<InputEvent> events(queue.begin() + long(m_QueuedBefore), queue.end());
        m_QueuedBefore = queue.size();
        return events;
    }

    InputManager* m_Input = nullptr;
    size_t m_QueuedBefore = 0;
};
}
