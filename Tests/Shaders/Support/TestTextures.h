#pragma once
// Textures for property tests: a 2D texture whose dimension and UV scale a test picks, as a
// texture read from a file may carry them. They upload nothing without a device.
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/EngineClasses.h"

#include <vector>

class TestTexture : public Texture2D
{
public:
    explicit TestTexture(int dimension = kTexDim2D, int width = 4, int height = 4)
        : Texture2D(kCreateObjectDefault)
    {
        InitTexture(width, height, kTexFormatRGBA32, false);
        m_TextureDimension = dimension;
    }
    // As a texture whose device form is larger than its data.
    void SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
        NotifyUVScaleChanged();
    }
};

// Destroys the textures a test made when it ends.
class TestTextures
{
public:
    TestTextures() { EnsureEngineClassesRegistered(); }
    ~TestTextures()
    {
        for (Texture* texture : m_Textures)
            DestroyObject(texture);
    }
    TestTextures(const TestTextures&) = delete;
    TestTextures& operator=(const TestTextures&) = delete;

    TestTexture& Make(int dimension = kTexDim2D, int width = 4, int height = 4)
    {
        TestTexture* texture = new TestTexture(dimension, width, height);
        m_Textures.push_back(texture);
        return *texture;
    }

private:
    std::vector<Texture*> m_Textures;
};
