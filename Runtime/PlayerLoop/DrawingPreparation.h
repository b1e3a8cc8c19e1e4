#pragma once
// Readies what a loaded level will draw for the GL driver before its frames of play run. Mesa builds
// its code for a drawing state (the fixed-function programs of a pass, and llvmpipe's compiled
// shaders for each combination of blending, depth, texture format and sampling, vertex layout and
// lights) on the first draw of that state, which costs as much as tens of frames; a level drawing a
// state for the first time in play (a piece appearing, the goal picture at the first goal, a text
// field's cursor at the first tap) would stall there.

// Prepares the level just loaded, on the loading path, so that its first frame, the first picture
// of a level loaded at start-up, finds the code for what the level holds built; and asks for the
// preparation again at the end of the next frame that draws, the level's first, for what only
// that frame tells: the styles it drew and the pictures the scripts' Start made. What the first
// preparation drew, the second draws again and finds built.
void PrepareDrawingAtLoad();
// Runs the preparation asked for, if any; the player loop calls it after each frame's drawing.
void PrepareDrawingIfAsked();

// Draws, with no pixel changed, what play may draw that the frame before did not: every mesh
// renderer in memory (the level's, inactive ones such as templates among them) with each pass of
// its materials under the lights that reach it; and the GUI's drawing states through the GUI's own
// drawing code: the backgrounds of the styles scripts hold (the built-in skin's among them, which
// it loads where a script draws a GUI) and the text cursor and selection through the styles'
// clipped material, text in each font, and the pictures the level's scripts hold in their fields
// (those they made at start-up among them) through GUI.DrawTexture's blended material.
// A picture counts by its kind (format, size a power of two or not, mip maps, sampling): a small
// texture of each kind is drawn in place of its pictures, which may have no pixels on the device yet.
// Without a device it does nothing.
void PrepareLoadedLevelForDrawing();
