#pragma once

namespace Halvo
{
// Finds the renderers each camera can see.
class Culler
{
public:
    // Empties the pending culling work before a scene is destroyed.
    static void FlushAll();
};
}
