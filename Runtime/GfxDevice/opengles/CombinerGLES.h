#pragma once
// Texture stages on OpenGL ES 1.1: whether a pass's stages can run here, and the GL_COMBINE
// environment each stage's combiner words become.
class TextureStages;

// The record behind a device handle of prepared stages. The stages belong to the pass and are
// not copied: the record lives no longer than the pass.
struct TextureCombinersGLES
{
    int count;
    const TextureStages* stages;

    // Null when there are more stages than texture units, when a stage combines in a way this
    // device cannot, or when a stage's texture cannot be bound here.
    static TextureCombinersGLES* Create(int count, const TextureStages* stages);
};

// Sends the words that differ from the unit's cached ones, on the active unit, and caches them.
void ApplyCombinerGLES(unsigned& cachedColor, unsigned& cachedAlpha, unsigned colorWord, unsigned alphaWord);
void ApplyRGBCombiner(unsigned word);
void ApplyAlphaCombiner(unsigned word);
