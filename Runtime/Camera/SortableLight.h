#pragma once
// A renderer's ranked lights as the render queue keeps them for one camera's render, and the
// growable byte block they are packed into.
#include "Runtime/Utilities/Color.h"

#include <cstddef>
#include <cstdint>

class Light;

// A bump buffer reused from frame to frame: Allocate hands out the bytes at the used size and
// grows the block when they do not fit. Growing moves the data, so callers keep offsets, never
// addresses, across Allocate calls; they free temporary use by putting the used size back.
class DumbMemoryBlock
{
public:
    // maxCapacity bounds the growth: a block that would have to grow past it refuses, as it does
    // when the memory cannot be had.
    explicit DumbMemoryBlock(size_t capacity, size_t maxCapacity = SIZE_MAX);
    ~DumbMemoryBlock();
    DumbMemoryBlock(const DumbMemoryBlock&) = delete;
    DumbMemoryBlock& operator=(const DumbMemoryBlock&) = delete;

    // Null, with the block unchanged, when it cannot grow to hold size more bytes.
    void* Allocate(size_t size);
    size_t GetUsed() const { return m_Used; }
    void SetUsed(size_t used) { m_Used = used; }
    size_t GetCapacity() const { return m_Capacity; }
    template <class T>
    T* At(size_t offset) const
    {
        return reinterpret_cast<T*>(m_Data + offset);
    }

private:
    char* m_Data;
    size_t m_Capacity;
    size_t m_MaxCapacity;
    size_t m_Used;
};

enum LightRankClass
{
    kLightRankAlwaysPixel = 0,
    kLightRankAutomatic = 1,
    kLightRankAlwaysVertex = 2,
};

enum LightChoice
{
    kLightChoicePixel = 0,
    kLightChoiceVertex = 1,
    // Marks an entry the shadow gathering owns; never set on this device.
    kLightChoiceShadowMark = 0x100,
};

// One light of one renderer: first its brightness at the renderer as weight, once classified its
// fade.
struct SortableLight
{
    Light* light;
    int rankClass;
    int choice;
    float key;
    float weight;
};

// The classified lights of one renderer: a header followed at once by the pixel entries and then
// the vertex entries.
struct SortableLights
{
    ColorRGBAf ambient;
    int pixelCount;
    int vertexCount;

    SortableLight* GetLights() { return reinterpret_cast<SortableLight*>(this + 1); }
    const SortableLight* GetLights() const { return reinterpret_cast<const SortableLight*>(this + 1); }
    const SortableLight* GetVertexLights() const { return GetLights() + pixelCount; }
};

static_assert(sizeof(SortableLights) % alignof(SortableLight) == 0, "entries follow the header without padding");
