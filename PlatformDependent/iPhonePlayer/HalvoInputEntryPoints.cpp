/*
 * Passes the host's input on to the touch simulation, the input manager and the GUI's event queue.
 * Touches and accelerometer samples go straight to the iphone functions, whereas wheel, key, text
 * and the per-tick step first ask GetPlayerPause and do nothing while it holds. Keys and typed
 * text take two paths, one into the input manager's state and one as events queued for the GUI.
 * Each of those events gets the mouse position before it is filled in as a key or a character.
 */
#include "PlatformDependent/iPhonePlayer/HalvoInputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/iPhoneMouseSimulation.h"

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/Utilities/UTF8.h"

#include <string>
#include <vector>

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
    // A null location selects the simulated mouse; HalvoSendScrollWheelAt passes an address
    // instead.
    if (!GetPlayerPause())
        iphone::QueueScrollWheel(nullptr, Vector2f(deltaX, deltaY));
}

void HalvoSendScrollWheelAt(const Vector2f& location, float deltaX, float deltaY)
{
    if (!GetPlayerPause())
        iphone::QueueScrollWheel(&location, Vector2f(deltaX, deltaY));
}

namespace
{
// One unit of the 16-bit range outside the surrogates, as UTF-8.
void AppendUTF8(std::string& text, UTF16 unit)
{
    if (unit < 0x80)
    {
        text += char(unit);
    }
    else if (unit < 0x800)
    {
        // Two bytes carry the upper 5 and the lower 6 bits: 0xE9 becomes 0xC3 0xA9.
        text += char(0xC0 | (unit >> 6));
        text += char(0x80 | (unit & 0x3F));
    }
    else
    {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes 0xE2 0x82 0xAC. A surrogate would land
        // here too and give invalid UTF-8, so the caller has to filter those out first.
        text += char(0xE0 | (unit >> 12));
        text += char(0x80 | ((unit >> 6) & 0x3F));
        text += char(0x80 | (unit & 0x3F));
    }
}
}

void HalvoSendKey(int keyCode, int modifiers, bool down)
{
    if (GetPlayerPause())
        return;
    InputManager* input = GetInputManager();
    // Without an input manager only the key state is skipped; the GUI still gets its event.
    if (input != nullptr)
        input->SetKeyState(keyCode, down);
    InputEvent event;
    CaptureEventMousePosition(event);
    MakeKeyEvent(event, down, keyCode, modifiers);
    GetGUIManager().QueueEvent(event);
}

void HalvoSendText(const char* utf8)
{
    if (GetPlayerPause() || utf8 == nullptr)
        return;
    const std::string text(utf8);
    // One unit per byte is always enough: sequences of one to three bytes give one unit and those
    // of four give two, so the target cannot run out of room.
    std::vector<UTF16> units(text.size());
    const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
    UTF16* target = units.data();
    // The whole text is converted before anything is queued, so a bad byte at the end leaves no
    // partial input behind.
    if (ConvertUTF8toUTF16(&source, source + text.size(), &target, units.data() + units.size(), strictConversion) != conversionOK)
        return;
    units.resize(size_t(target - units.data()));
    std::string kept;
    for (size_t i = 0; i < units.size(); ++i)
    {
        const UTF16 unit = units[i];
        // A pair stands for one character beyond the 16-bit range: both halves go.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            ++i;
            continue;
        }
        if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF))
            continue;
        InputEvent event;
        CaptureEventMousePosition(event);
        MakeCharacterEvent(event, unit);
        GetGUIManager().QueueEvent(event);
        AppendUTF8(kept, unit);
    }
    InputManager* input = GetInputManager();
    // Appended rather than replaced, so several texts within one frame add up.
    if (input != nullptr)
        input->SetInputString(input->GetInputString() + kept);
}

void HalvoInputProcess()
{
    if (!GetPlayerPause())
        InputProcess();
}
