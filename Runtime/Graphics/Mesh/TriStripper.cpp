/*
 * Converts index lists to a single strip and back. Stripify configures a local Striper and copies
 * its joined result out. Destripify and the counting function slide a window of three over the
 * strip, and their 16-bit and 32-bit overloads share one template each.
 */
#include "Runtime/Graphics/Mesh/TriStripper.h"

#include "Runtime/Graphics/Mesh/Striper.h"

bool Stripify(const uint32_t* indices, int count, IndexList* out)
{
    if (indices == nullptr || count < 3 || out == nullptr)
        return false;
    STRIPERCREATE create;
    // One or two leftover indices are ignored.
    create.triangleCount = unsigned(count / 3);
    create.indices32 = indices;
    create.askForWords = false;
    create.oneSided = true;
    create.sgiAlgorithm = true;
    create.connectAllStrips = true;

    Striper striper;
    STRIPERRESULT result;
    if (!striper.Init(create) || !striper.Compute(result) || result.stripCount != 1)
        return false;
    // The strip lives inside the local striper, so it must be copied before returning.
    const uint32_t* strip = static_cast<const uint32_t*>(result.stripRuns);
    // A fresh vector of exactly the strip's length leaves no spare capacity behind.
    IndexList trimmed(strip, strip + result.stripLengths[0]);
    out->swap(trimmed);
    return true;
}

namespace
{
template <class T>
void DestripifyImpl(const T* strip, int count, IndexList* out)
{
    if (count < 3)
        return;
    // An upper bound: a strip of count indices has at most count - 2 triangles.
    out->reserve(out->size() + size_t(count) * 3);
    for (int i = 0; i + 2 < count; ++i)
    {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        // i still advances, so a skipped window keeps the parity of those after it. Strip 0 1 2 3
        // gives (0, 1, 2) and (2, 1, 3).
        if (a == b || a == c || b == c)
            continue;
        // Every other triangle of a strip runs the other way round.
        if ((i & 1) == 0)
            out->insert(out->end(), {a, b, c});
        else
            out->insert(out->end(), {b, a, c});
    }
}

template <class T>
int CountTrianglesImpl(const T* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
    {
        if (strip[i] != strip[i + 1] && strip[i] != strip[i + 2] && strip[i + 1] != strip[i + 2])
            ++triangles;
    }
    return triangles;
}
}

void Destripify(const uint16_t* strip, int count, IndexList* out) { DestripifyImpl(strip, count, out); }
void Destripify(const uint32_t* strip, int count, IndexList* out) { DestripifyImpl(strip, count, out); }
int CountTrianglesInStrip(const uint16_t* strip, int count) { return CountTrianglesImpl(strip, count); }
int CountTrianglesInStrip(const uint32_t* strip, int count) { return CountTrianglesImpl(strip, count); }
