#pragma once
// Stored joints' way into the physics world as a fuzz target, shared by the fuzz program and the
// test that replays its kept inputs: the input is an asset file of jointed bodies (game objects,
// Transforms, bodies, colliders and hinge, spring, character and configurable joints), loaded as a
// scene loads on Bullet, stepped, driven through every joint's setters with the values it holds,
// switched off and on and destroyed. Nothing may crash; every kit joint must obey the kit's rules
// and belong to the one live joint that holds it, and none may outlive the joints.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace StoredJointsFuzz
{
// What one input made: the joints loaded, and how many of them held a kit joint after loading.
struct LoadedJoints
{
    int joints = 0;
    int kitJoints = 0;
};

// Files that store any other class are passed over. Aborts when an invariant breaks. The program
// registers its engine classes first (the fuzz programs keep every one the player keeps).
LoadedJoints LoadJointedBodies(const uint8_t* data, size_t size);

// The data builder's jointed bodies (the showcase's paddle, weight, limb and block) in files of
// each exhibit and of all, in both byte orders; an older layout of the hinge and configurable
// joints read by name; and the bodies with values the kit refuses or loading brings into range.
std::vector<std::vector<uint8_t>> StoredJointSeeds();
}
