/*
 * Turns SDL key symbols and modifier bits into the engine's own numbers. A symbol from 1 to 127
 * passes through unchanged, the rest are looked up in one table, and a symbol found in neither
 * place gives 0. Modifier state is folded mask by mask into a fresh value. Neither function keeps
 * state, so they can be called in any order.
 */
#include "PlatformDependent/LinuxPlayer/HostKeys.h"

#include "Runtime/Input/InputEvent.h"

#include <SDL2/SDL_keyboard.h>

namespace
{
// SDL 2 numbers every key outside the printable range anew; the engine keeps the older numbers.
const struct
{
    SDL_Keycode symbol;
    int code;
} kKeys[] = {
    {SDLK_UP, 273}, {SDLK_DOWN, 274}, {SDLK_RIGHT, 275}, {SDLK_LEFT, 276}, {SDLK_INSERT, 277}, {SDLK_HOME, 278},
    {SDLK_END, 279}, {SDLK_PAGEUP, 280}, {SDLK_PAGEDOWN, 281},
    {SDLK_F1, 282}, {SDLK_F2, 283}, {SDLK_F3, 284}, {SDLK_F4, 285}, {SDLK_F5, 286}, {SDLK_F6, 287}, {SDLK_F7, 288},
    {SDLK_F8, 289}, {SDLK_F9, 290}, {SDLK_F10, 291}, {SDLK_F11, 292}, {SDLK_F12, 293}, {SDLK_F13, 294}, {SDLK_F14, 295},
    {SDLK_F15, 296},
    {SDLK_KP_0, 256}, {SDLK_KP_1, 257}, {SDLK_KP_2, 258}, {SDLK_KP_3, 259}, {SDLK_KP_4, 260}, {SDLK_KP_5, 261},
    {SDLK_KP_6, 262}, {SDLK_KP_7, 263}, {SDLK_KP_8, 264}, {SDLK_KP_9, 265}, {SDLK_KP_PERIOD, 266}, {SDLK_KP_DIVIDE, 267},
    {SDLK_KP_MULTIPLY, 268}, {SDLK_KP_MINUS, 269}, {SDLK_KP_PLUS, 270}, {SDLK_KP_ENTER, 271}, {SDLK_KP_EQUALS, 272},
    {SDLK_NUMLOCKCLEAR, 300}, {SDLK_CAPSLOCK, 301}, {SDLK_SCROLLLOCK, 302}, {SDLK_RSHIFT, 303}, {SDLK_LSHIFT, 304},
    {SDLK_RCTRL, 305}, {SDLK_LCTRL, 306}, {SDLK_RALT, 307}, {SDLK_LALT, 308}, {SDLK_RGUI, 309}, {SDLK_LGUI, 310},
    {SDLK_MODE, 313}, {SDLK_HELP, 315}, {SDLK_PRINTSCREEN, 316}, {SDLK_SYSREQ, 317}, {SDLK_MENU, 319},
    {SDLK_POWER, 320}, {SDLK_UNDO, 322}, {SDLK_PAUSE, 19}, {SDLK_CLEAR, 12},
};
}

int HostKeyCode(int sdlKeySymbol)
{
    // Backspace, tab, return, escape, space, the printable characters and delete keep their codes.
    if (sdlKeySymbol > 0 && sdlKeySymbol < 128)
        return sdlKeySymbol;
    // SDL builds these symbols from a scancode with a high bit set, so they lie far above 127 and
    // cannot clash with the range above: SDLK_UP misses that range, matches the first row and
    // gives 273.
    for (const auto& key : kKeys)
        if (key.symbol == sdlKeySymbol)
            return key.code;
    return 0;
}

int HostKeyModifiers(int sdlModifierState)
{
    int modifiers = 0;
    // Each SDL mask used here for a paired key covers its left and right bits, so either key, or
    // both together, sets the one engine bit.
    if (sdlModifierState & KMOD_SHIFT)
        modifiers |= kModifierShift;
    if (sdlModifierState & KMOD_CTRL)
        modifiers |= kModifierControl;
    if (sdlModifierState & KMOD_ALT)
        modifiers |= kModifierAlt;
    if (sdlModifierState & KMOD_GUI)
        modifiers |= kModifierCommand;
    if (sdlModifierState & KMOD_CAPS)
        modifiers |= kModifierCapsLock;
    return modifiers;
}
