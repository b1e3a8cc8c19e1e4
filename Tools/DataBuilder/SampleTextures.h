#pragma once
// The sample game's textures, made by the data builder's own code.
class Texture2D;

// "Checker": a 64 x 64 mip-mapped DXT1 checker of 8-pixel squares, white and dark green, for the
// start-up scene's floor. Square (0, 0) at the lower left is white.
Texture2D* NewCheckerTexture();

// "Ball": a 32 x 32 mip-mapped RGBA32 texture of white panels with dark patches, for the start-up
// scene's ball. Texel (0, 0) at the lower left is dark.
Texture2D* NewBallTexture();
