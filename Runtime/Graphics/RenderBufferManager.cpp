#include "Runtime/Graphics/RenderBufferManager.h"

RenderBufferManager& GetRenderBufferManager()
{
    static RenderBufferManager manager;
    return manager;
}
