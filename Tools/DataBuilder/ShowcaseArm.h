#pragma once
// The showcase's "Arm": a skinned tube of two bones standing on the pitch in the foreground,
// its elbow bent by a looping clip. The data builder stores it in the showcase; the skinning pixel
// test draws the same arm, and the mesh fuzz program's seeds include its mesh.
#include "Runtime/Utilities/Vector3.h"

class AnimationClip;
class Mesh;
namespace Halvo
{
class GameObject;
class Material;
}

// The tube stands along +y from its root, two bones of half its length each: "Upper Arm" at the
// root and "Forearm" at the elbow halfway up.
const float kShowcaseArmLength = 0.7f;
const float kShowcaseArmRadius = 0.09f;
const int kShowcaseArmRings = 8;
const int kShowcaseArmSegments = 10;
// Where the root stands in the showcase: on the pitch in the foreground, between the tinted crate
// and the fountain.
const Vector3f kShowcaseArmPosition(0.3f, 0.0f, -4.4f);
// "Arm Bend" loops over kShowcaseArmLoopSeconds: straight for its first second, bending the elbow
// by kShowcaseArmBend degrees about z (the forearm tips towards -x) in the second, held bent in the
// third and straightened in the fourth.
const char* const kShowcaseArmClipName = "Arm Bend";
const float kShowcaseArmLoopSeconds = 4.0f;
const float kShowcaseArmBend = 90.0f;
// Times in the loop at which the arm is straight and fully bent.
const float kShowcaseArmStraightTime = 0.5f;
const float kShowcaseArmBentTime = 2.5f;
// The curve's path from the arm's root to the forearm.
const char* const kShowcaseForearmPath = "Upper Arm/Forearm";

// "Arm": the tube with normals and UVs, two weights a vertex blended across the elbow, and the
// two bones' bind poses.
Mesh* NewArmMesh();

// "Arm Bend", the forearm's rotation curve.
AnimationClip* NewArmBendClip();

// The arm's game objects at the position: the root with a skinned renderer of the mesh in the
// material, two bones a vertex, and an animation playing the clip in a loop from the start, which
// the renderer pauses while nobody sees it; the bones are its children. The caller stores the
// root (with its children), the mesh, the clip and the material.
Halvo::GameObject& NewArm(Mesh& mesh, AnimationClip& clip, Halvo::Material& material, const Vector3f& position);
