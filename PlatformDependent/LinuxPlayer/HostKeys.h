#pragma once
// The keyboard of the host's window in the engine's terms: SDL's key symbols become the engine's
// key codes (the numbering scripts and the input manager use), SDL's modifier state its modifier
// bits.

// The engine's key code of an SDL key symbol; 0 for keys the engine has no code for.
int HostKeyCode(int sdlKeySymbol);
// Shift, control, alt and command (SDL's GUI keys), and caps lock, as event modifier bits.
int HostKeyModifiers(int sdlModifierState);
