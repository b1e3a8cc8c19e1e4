/*
 * Gives the jointed bodies their meshes, adds the script that flips the block's drive, and stores
 * all five in a level. The steps run in that order, so a script failure returns false before any
 * body is stored.
 */
#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/SampleScripts.h"
#include "Tools/DataBuilder/ShowcaseJointBodies.h"

bool WriteShowcaseJoints(SampleSceneAssets& assets, int level, std::string& error)
{
    // Each body shows the built-in primitive its collider is fitted to.
    const ShowcaseJointBodies bodies = NewShowcaseJointBodies([&assets](Halvo::GameObject& gameObject, ShowcaseJointShape shape) {
        // Has to agree with the choice in ColliderFor, which also falls back to the cube's shape.
        Mesh& mesh = shape == kShowcaseJointSphere ? assets.sphere : shape == kShowcaseJointCapsule ? assets.capsule : assets.cube;
        AddMeshRenderer(gameObject, mesh, assets.defaultMaterial);
    });

    // The block's drive target goes to the other side of the rail every interval.
    MonoBehaviour* flipper = AddScriptComponent(*bodies.block, "DriveFlipper", error);
    // The target is read back from the joint, so the script is given the value the drive was set
    // to. The chain stops at the first failure.
    if (flipper == nullptr || !SetScriptField(*flipper, "joint", static_cast<Object*>(bodies.slide), error)
        || !SetScriptField(*flipper, "target", bodies.slide->GetTargetPosition(), error)
        || !SetScriptField(*flipper, "interval", kSampleBlockFlipSeconds, error))
        return false;
    for (Halvo::GameObject* gameObject : bodies.All())
        assets.builder.AddSceneObject(level, *gameObject);
    return true;
}
