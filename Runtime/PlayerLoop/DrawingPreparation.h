#pragma once
// Readies what a loaded level will draw for the GL driver before its frames run. Mesa builds its
// code for a drawing state (the fixed-function programs of a pass, and llvmpipe's compiled
// shaders for each combination of blending, depth, texture format and sampling, vertex layout and
// lights) on the first draw of that state, which costs as much as tens of frames; a level drawing
// a state for the first time in play (a piece appearing, the goal picture at the first goal)
// would stall there.

// Draws, with no pixel changed, every mesh renderer in memory (the level's, inactive ones such as
// templates among them) with each pass of its materials under the lights that reach it, and one
// 2D texture of each kind (format, size class, mip maps, filtering, wrapping) among the texture
// assets (the level's pictures, the GUI skin's, the fonts') through the two materials the GUI
// draws pictures with: the styles' clipped one and the blended one of GUI.DrawTexture. Without a
// device it does nothing.
void PrepareLoadedLevelForDrawing();
