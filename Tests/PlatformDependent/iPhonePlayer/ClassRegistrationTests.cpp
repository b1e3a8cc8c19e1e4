// The class-keeping calls the player makes before it starts: one line per kept class, in order.
#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"
#include "Tests/BaseClasses/Support/ClassTable.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// The keep-alive groups in printing order; three particle classes appear twice.
const char* const kKeepAliveOrder[] = {
    "Animation", "AnimationClip", "AnimationManager",
    "AudioClip", "AudioListener", "AudioManager", "AudioSource",
    "BaseBehaviourManager", "Behaviour", "BehaviourManager", "FixedBehaviourManager", "DelayedCallManager",
    "LateBehaviourManager", "MasterServerInterface", "MonoBehaviour", "MonoManager", "MonoScript", "ScriptMapper", "TagManager",
    "CharacterController", "CharacterJoint", "BoxCollider", "CapsuleCollider", "Collider", "ConstantForce", "FixedJoint",
    "HingeJoint", "Joint", "MeshCollider", "RaycastCollider", "Rigidbody", "PhysicMaterial", "PhysicsManager",
    "SphereCollider", "WheelCollider", "WorldParticleCollider",
    "Filter", "CGProgram", "Camera", "Cubemap", "Flare", "FlareLayer", "Font", "Halo", "HaloLayer", "HaloManager",
    "LensFlare", "Light", "LineRenderer", "Mesh", "MeshFilter", "MeshRenderer", "Projector", "PlayerSettings",
    "QualitySettings", "RenderLayer", "RenderManager", "RenderSettings", "RenderTexture", "Renderer", "Shader",
    "SkinnedMeshRenderer", "Skybox", "TextAsset", "TextMesh", "Texture", "Texture2D", "Texture3D", "TextureRect",
    "TrailRenderer", "EllipsoidParticleEmitter", "MeshParticleEmitter", "ParticleRenderer",
    "BuildSettings", "EditorExtension", "Pipeline", "PipelineManager",
    "EllipsoidParticleEmitter", "MeshParticleEmitter", "ParticleAnimator", "ParticleEmitter", "ParticleRenderer",
    "GUIElement", "GUILayer", "GUIText", "GUITexture",
};
}

// Captures what the keep-alive calls print and compares it line by line with kKeepAliveOrder.
// Position matters and repeats count: the three particle classes listed twice must be printed
// twice, so 86 lines stand for 83 different classes.
TEST(ClassRegistration, KeepAliveFunctionsPrintOneLinePerClassInOrder)
{
    // Comes before the capture starts, so that anything registration prints stays out of the
    // compared output.
    EnsureEngineClassesRegistered();
    testing::internal::CaptureStdout();
    CallClassKeepAliveFunctions();
    const std::string output = testing::internal::GetCapturedStdout();

    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // Both counts are asserted, not just expected, because the loop below uses one index for the
    // lines and the table; a longer output would read past the table's end.
    ASSERT_EQ(lines.size(), 86u);
    ASSERT_EQ(sizeof(kKeepAliveOrder) / sizeof(kKeepAliveOrder[0]), 86u);
    // getline drops the line ends, so the split lines can't show whether the last one was
    // terminated; this looks at the raw output.
    EXPECT_EQ(output.back(), '\n');
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // The expected number is looked up by class name. A name the lookup doesn't know gives -1,
        // which stops the test with that name instead of a confusing mismatch.
        const int classID = ExpectedClassIDOf(kKeepAliveOrder[i]);
        ASSERT_NE(classID, -1) << kKeepAliveOrder[i];
        EXPECT_EQ(lines[i], "Halvo runtime class registered " + std::to_string(classID)) << kKeepAliveOrder[i];
    }
    // Pins the first line, for Animation, to a literal ID, so this check doesn't depend on the
    // lookup used in the loop.
    EXPECT_EQ(lines[0], "Halvo runtime class registered 111");
}
