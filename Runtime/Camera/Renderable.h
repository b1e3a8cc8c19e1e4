#pragma once
// The hooks through which other subsystems take part in a camera's frame: renderables draw at a
// position of every camera's render queue, camera renderables (the camera layers) run before
// and after a camera draws its scene, image filters work on a camera's finished picture.
#include <string>

class RenderTexture;
class Shader;

class Renderable
{
public:
    // Draws the object for the current camera at that queue position.
    virtual void RenderRenderable(int queue, Shader* replacement, const std::string& tag) = 0;
    // Called for every camera before it culls.
    virtual void PreCull() {}

protected:
    ~Renderable() = default;
};

class CameraRenderable
{
public:
    virtual void PreRender(Shader* replacement, const std::string& tag) = 0;
    virtual void PostRender(Shader* replacement, const std::string& tag) = 0;

protected:
    ~CameraRenderable() = default;
};

class ImageFilter
{
public:
    // Filters the camera's picture from source into destination (null: the screen).
    virtual void RenderImageFilter(RenderTexture* source, RenderTexture* destination) = 0;
    // The filter's place in its camera's chain, lower first.
    virtual int GetImageFilterSortIndex() = 0;

protected:
    ~ImageFilter() = default;
};
