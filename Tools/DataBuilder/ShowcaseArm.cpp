/*
 * Builds an arm that bends at the elbow from a skinned tube mesh, a rotation clip and the game
 * objects that join them. The mesh and clip are made first and handed to NewArm. The clip finds
 * the forearm only by its path of object names, so the names given in NewArm and
 * kShowcaseForearmPath must change together. The bones' order and positions must likewise agree
 * with the mesh.
 */
#include "Tools/DataBuilder/ShowcaseArm.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <cmath>

// The bone count matches the two bones NewArm hands to the renderer, and the two weights a vertex
// match its quality setting.
Mesh* NewArmMesh()
{
    return NewSkinnedTubeMesh("Arm", 2, 2, kShowcaseArmLength, kShowcaseArmRadius, kShowcaseArmRings, kShowcaseArmSegments);
}

AnimationClip* NewArmBendClip()
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
    clip->Reset();
    clip->SetName(kShowcaseArmClipName);
    const Quaternionf straight = Quaternionf::identity();
    // The angle is converted to radians, 90 degrees becoming about 1.571. A positive turn about z
    // carries the forearm's +y towards -x.
    const Quaternionf bent = AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), kShowcaseArmBend * float(M_PI) / 180.0f);
    // Keys without slopes: the arm rests at each key and eases between them, so the held stretches
    // stay exactly straight and exactly bent.
    const float quarter = kShowcaseArmLoopSeconds / 4.0f;
    AnimationClip::QuaternionCurve elbow;
    elbow.path = kShowcaseForearmPath;
    // With a loop of 4 seconds the keys fall at 0, 1, 2, 3 and 4. The last equals the first, so
    // the repeat has no jump.
    for (const KeyframeTpl<Quaternionf>& key : {KeyframeTpl<Quaternionf>(0.0f, straight), KeyframeTpl<Quaternionf>(quarter, straight),
             KeyframeTpl<Quaternionf>(2.0f * quarter, bent), KeyframeTpl<Quaternionf>(3.0f * quarter, bent),
             KeyframeTpl<Quaternionf>(kShowcaseArmLoopSeconds, straight)})
        elbow.curve.AddKey(key);
    // Added after its keys, because push_back stores a copy of the curve.
    clip->GetRotationCurves().push_back(elbow);
    return clip;
}

Halvo::GameObject& NewArm(Mesh& mesh, AnimationClip& clip, Halvo::Material& material, const Vector3f& position)
{
    Halvo::GameObject& arm = CreateGameObject("Arm", "Transform", nullptr);
    Transform& root = *arm.QueryComponent<Transform>();
    root.SetLocalPosition(position);
    // The bones where the mesh's bind poses put them: the upper arm at the root, the forearm at the
    // elbow.
    Halvo::GameObject& upper = CreateGameObject("Upper Arm", "Transform", nullptr);
    Transform& upperBone = *upper.QueryComponent<Transform>();
    upperBone.SetParent(&root, 0);
    upperBone.SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Halvo::GameObject& forearm = CreateGameObject("Forearm", "Transform", nullptr);
    Transform& forearmBone = *forearm.QueryComponent<Transform>();
    forearmBone.SetParent(&upperBone, 0);
    // Set after SetParent, so it is measured from the upper arm: 0.7 * 0.5 puts the elbow 0.35
    // above the root.
    forearmBone.SetLocalPosition(Vector3f(0.0f, kShowcaseArmLength * 0.5f, 0.0f));

    Animation& animation = *static_cast<Animation*>(AddComponent(arm, "Animation", nullptr));
    animation.SetClip(&clip);
    animation.SetClips({PPtr<AnimationClip>(&clip)});
    animation.SetWrapMode(kWrapRepeat);
    animation.SetPlayAutomatically(true);

    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(AddComponent(arm, "SkinnedMeshRenderer", nullptr));
    // The order matters: the mesh's weights and bind poses refer to bones by index, with the upper
    // arm as 0 and the forearm as 1.
    renderer.SetBones({PPtr<Transform>(&upperBone), PPtr<Transform>(&forearmBone)});
    renderer.SetMesh(&mesh);
    // Two bones a vertex, as many as the mesh has weights for; with one, the blend across the
    // elbow would be lost.
    renderer.SetQuality(2);
    renderer.SetMaterial(PPtr<Halvo::Material>(&material), 0);
    renderer.SetDisableAnimationWhenOffscreen(PPtr<Animation>(&animation));
    return arm;
}
