/*
 * Holds a fixed list of engine classes, each with its number, name, base class number and abstract
 * flag, and finds entries in it by number or by name. Both lookups walk the same list from the
 * front, so they do not depend on its order. The list is built once and handed out as const, which
 * keeps references and pointers into it valid while the program runs.
 */
#include "Tests/BaseClasses/Support/ClassTable.h"

#include <cstring>

// The list is a local static, built on the first call. That makes it usable from initializers in
// other source files, such as test parameters, without depending on their order.
const std::vector<ExpectedClass>& ExpectedClasses()
{
    // The third value links a row to its base: Camera (20) leads to 8, then 2, 18 and 0, where -1
    // ends the chain. A base can stand after a class derived from it, as 18 does after 1, so the
    // chain must be followed by number. Numbers have gaps: there is no 10, so class 11 sits at
    // index 10 and a class ID cannot serve as an index.
    static const std::vector<ExpectedClass> kClasses = {
        {0, "Object", -1, true},
        {1, "GameObject", 18, false},
        {2, "Component", 18, false},
        {3, "LevelGameManager", 9, true},
        {4, "Transform", 2, false},
        {5, "TimeManager", 6, false},
        {6, "GlobalGameManager", 9, true},
        {7, "BehaviourManager", 34, false},
        {8, "Behaviour", 2, true},
        {9, "GameManager", 18, true},
        {11, "AudioManager", 6, false},
        {12, "ParticleAnimator", 2, false},
        {13, "InputManager", 6, false},
        {15, "EllipsoidParticleEmitter", 88, false},
        {16, "Filter", 2, true},
        {17, "Pipeline", 2, false},
        {18, "EditorExtension", 0, false},
        {20, "Camera", 8, false},
        {21, "Material", 130, false},
        {23, "MeshRenderer", 25, false},
        {25, "Renderer", 2, true},
        {26, "ParticleRenderer", 25, false},
        {27, "Texture", 130, true},
        {28, "Texture2D", 27, false},
        {29, "Scene", 3, false},
        {30, "RenderManager", 6, false},
        {31, "PipelineManager", 3, false},
        {33, "MeshFilter", 2, false},
        {34, "BaseBehaviourManager", 3, true},
        {35, "LateBehaviourManager", 34, false},
        {43, "Mesh", 130, false},
        {45, "Skybox", 67, false},
        {46, "FixedBehaviourManager", 34, false},
        {47, "QualitySettings", 6, false},
        {48, "Shader", 49, false},
        {49, "TextAsset", 130, false},
        {52, "NotificationManager", 6, false},
        {54, "Rigidbody", 2, false},
        {55, "PhysicsManager", 6, false},
        {56, "Collider", 2, true},
        {57, "Joint", 2, true},
        {59, "HingeJoint", 57, false},
        {63, "UpdateManager", 34, false},
        {64, "MeshCollider", 56, false},
        {65, "BoxCollider", 56, false},
        {67, "RenderLayer", 8, true},
        {71, "AnimationManager", 6, false},
        {74, "AnimationClip", 130, false},
        {75, "ConstantForce", 8, false},
        {76, "WorldParticleCollider", 2, false},
        {78, "TagManager", 6, false},
        {81, "AudioListener", 8, false},
        {82, "AudioSource", 8, false},
        {83, "AudioClip", 130, false},
        {84, "RenderTexture", 27, false},
        {87, "MeshParticleEmitter", 88, false},
        {88, "ParticleEmitter", 2, true},
        {89, "Cubemap", 28, false},
        {92, "GUILayer", 67, false},
        {93, "TextureRect", 28, false},
        {94, "ScriptMapper", 6, false},
        {96, "TrailRenderer", 25, false},
        {98, "DelayedCallManager", 6, false},
        {102, "TextMesh", 2, false},
        {104, "RenderSettings", 3, false},
        {108, "Light", 8, false},
        {109, "CGProgram", 49, false},
        {111, "Animation", 8, false},
        {114, "MonoBehaviour", 8, false},
        {115, "MonoScript", 49, false},
        {116, "MonoManager", 6, false},
        {117, "Texture3D", 28, false},
        {119, "Projector", 8, false},
        {120, "LineRenderer", 25, false},
        {121, "Flare", 130, false},
        {122, "Halo", 8, false},
        {123, "LensFlare", 8, false},
        {124, "FlareLayer", 67, false},
        {125, "HaloLayer", 67, false},
        {127, "HaloManager", 3, false},
        {128, "Font", 130, false},
        {129, "PlayerSettings", 6, false},
        {130, "NamedObject", 18, true},
        {131, "GUITexture", 133, false},
        {132, "GUIText", 133, false},
        {133, "GUIElement", 8, true},
        {134, "PhysicMaterial", 130, false},
        {135, "SphereCollider", 56, false},
        {136, "CapsuleCollider", 56, false},
        {137, "SkinnedMeshRenderer", 25, false},
        {138, "FixedJoint", 57, false},
        {140, "RaycastCollider", 56, false},
        {141, "BuildSettings", 6, false},
        {142, "AssetBundle", 130, false},
        {143, "CharacterController", 56, false},
        {144, "CharacterJoint", 57, false},
        {145, "SpringJoint", 57, false},
        {146, "WheelCollider", 56, false},
        {147, "ResourceManager", 6, false},
        {153, "ConfigurableJoint", 57, false},
        {155, "MasterServerInterface", 6, false},
        {157, "LightmapSettings", 3, false},
    };
    return kClasses;
}

// Gives null for a number without a row, such as 10, so callers must check before use. The pointer
// refers to the shared list and must not be freed.
const ExpectedClass* FindExpectedClass(int classID)
{
    // Bound by reference because the address is returned; a copy made for the loop would be gone
    // by then.
    for (const ExpectedClass& c : ExpectedClasses())
        if (c.classID == classID)
            return &c;
    return nullptr;
}

// The match is exact and case-sensitive: "Camera" gives 20, "camera" gives -1. The name must not
// be null, since strcmp reads it.
int ExpectedClassIDOf(const char* name)
{
    for (const ExpectedClass& c : ExpectedClasses())
        if (std::strcmp(c.name, name) == 0)
            return c.classID;
    // The same -1 stands for "no base" in the row of Object, so a caller mixing the two needs to
    // tell them apart.
    return -1;
}
