/*
 * Keeps two tables by class ID, one of required classes and one of classes that may appear more
 * than once, and answers lookups from them. Both lookups first call InitComponentRequirements,
 * which fills the tables once. Rules are given by name and spread to derived classes when they are
 * added, so a lookup reads one entry and walks no ancestors.
 */
#include "Runtime/BaseClasses/ComponentRequirement.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <map>
#include <string>

namespace
{
std::map<int, RequiredClasses> gRequiredClasses;
std::map<int, bool> gAllowsMultipleInclusion;
bool gIsInitialized = false;

// The search finds the first element not less than the ID: adding 4 to {2, 7} inserts it before 7,
// and adding 7 changes nothing.
void InsertSorted(RequiredClasses& set, int classID)
{
    RequiredClasses::iterator it = std::lower_bound(set.begin(), set.end(), classID);
    if (it == set.end() || *it != classID)
        set.insert(it, classID);
}
}

void AddRequiredClassIMPL(const char* className, const char* requiredClassName)
{
    const int classID = Object::StringToClassID(className);
    const int requiredID = Object::StringToClassID(requiredClassName);
    if (classID == -1 || requiredID == -1)
    {
        ErrorString(std::string("Component requirement between unregistered classes ") + className + " and " + requiredClassName);
        return;
    }

    std::vector<int> derived;
    Object::FindAllDerivedClasses(classID, &derived, false);
    InsertSorted(gRequiredClasses[classID], requiredID);
    for (int derivedID : derived)
        InsertSorted(gRequiredClasses[derivedID], requiredID);
}

void InitComponentRequirements()
{
    if (gIsInitialized)
        return;
    gIsInitialized = true;
    // Requirements added before the first initialization are lost here, so further calls of
    // AddRequiredClassIMPL have to come after it.
    gRequiredClasses.clear();
    gAllowsMultipleInclusion.clear();

    // Requirements are not followed further: the rule for ConstantForce yields Rigidbody, and the
    // Transform that Rigidbody needs is found by asking for Rigidbody.
    static const char* const kRules[][2] = {
        {"Renderer", "Transform"},
        {"MeshFilter", "Transform"},
        {"ParticleAnimator", "Transform"},
        {"EllipsoidParticleEmitter", "Transform"},
        {"WorldParticleCollider", "Transform"},
        {"Camera", "Transform"},
        {"Light", "Transform"},
        {"Rigidbody", "Transform"},
        {"GUIElement", "Transform"},
        {"AudioSource", "Transform"},
        {"AudioListener", "Transform"},
        {"TextMesh", "Transform"},
        {"Collider", "Transform"},
        {"Joint", "Rigidbody"},
        {"RenderLayer", "Camera"},
        {"ConstantForce", "Rigidbody"},
        {"Halo", "Transform"},
    };
    for (const auto& rule : kRules)
        AddRequiredClassIMPL(rule[0], rule[1]);

    // "NetworkView" is not a class here; its flag lands on -1, which no component has.
    static const char* const kMultipleInclusion[] = {
        "HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
        "AudioSource", "Skybox", "MonoBehaviour", "NetworkView",
    };
    for (const char* name : kMultipleInclusion)
        gAllowsMultipleInclusion[Object::StringToClassID(name)] = true;
}

const RequiredClasses& FindRequiredComponentsForComponent(int classID)
{
    InitComponentRequirements();
    // IDs from files that name no class must not grow the table.
    if (!Object::IsClassRegistered(classID))
    {
        static const RequiredClasses kNone;
        return kNone;
    }
    // A class without rules gets an empty entry. The reference stays valid when other entries are
    // added, because a std::map does not move its elements.
    return gRequiredClasses[classID];
}

bool DoesComponentAllowMultipleInclusion(int classID)
{
    InitComponentRequirements();
    // The flag is not inherited: a derived class needs its own name in the list.
    std::map<int, bool>::const_iterator it = gAllowsMultipleInclusion.find(classID);
    return it != gAllowsMultipleInclusion.end() && it->second;
}
