#pragma once
// The harness of the tests in which a script sets values one after another (on a body, on a
// joint): every order of the sets must end in the same thing, and values that pass through a state
// that does not agree are named once, by the line that holds the thing back and its rule.
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include <functional>
#include <string>
#include <vector>

// What a run of one order left that every order shares: the pose every tenth step after the sets,
// and the lines logged while the values were set.
struct SetOrderRun
{
    std::vector<KitPose> path;
    std::vector<std::string> lines;
};

// Plays every order of the named sets, starting from the order they are given in, through `run`,
// which also checks whatever else its thing must share with the reference. Each order's path
// follows the reference's, and it logs at most one line, which begins with `heldBack` and, when
// `rule` is not null, names the rule. True when some order logged a line: it passed through values
// that did not agree.
bool ExpectEveryOrderOfSetsEndsTheSame(const std::vector<const char*>& names, const std::vector<KitPose>& referencePath,
    const std::string& heldBack, const char* rule, const std::function<SetOrderRun(const std::vector<size_t>& order)>& run);
