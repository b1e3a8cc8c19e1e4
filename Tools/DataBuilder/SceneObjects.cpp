/*
 * Assembles the game objects that the sample's scenes are built from, chiefly the pitch and the
 * ball. Both take the shared meshes, the Diffuse shader and the builder from the assets, then make
 * a texture and a material of their own and add those to the given level. AddPlanePitch also adds
 * its finished game object, whereas NewSampleBall leaves that to its caller. Colliders are sized
 * in local units, so the scale on the Transform and the collider's numbers must change together.
 */
#include "Tools/DataBuilder/GameScenes.h"

#include "Game/GameTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/SampleShaders.h"
#include "Tools/DataBuilder/SampleTextures.h"

// The list of component names ends at the first null, so a null extraComponent gives an object
// with just a Transform.
Halvo::GameObject& NewObjectAt(const std::string& name, const Vector3f& position, const char* extraComponent)
{
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", extraComponent, nullptr);
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        transform->SetLocalPosition(position);
    return gameObject;
}

// The filter says which mesh and the renderer draws it, so both are needed. They refer to the mesh
// and material by PPtr, so those two must be stored in their own right as well.
void AddMeshRenderer(Halvo::GameObject& gameObject, Mesh& mesh, Halvo::Material& material)
{
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(gameObject, "MeshFilter", nullptr));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, "MeshRenderer", nullptr));
    filter->SetSharedMesh(PPtr<Mesh>(&mesh));
    renderer->SetMaterial(PPtr<Halvo::Material>(&material), 0);
}

Halvo::GameObject& AddPlanePitch(SampleSceneAssets& assets, int level)
{
    Texture2D* checker = NewCheckerTexture();
    assets.builder.AddSceneObject(level, *checker);
    // The plane is 10 by 10; its collider is sized in the plane's own units.
    Halvo::GameObject& pitch = NewObjectAt("Pitch", Vector3f(0.0f, 0.0f, 0.0f), "BoxCollider");
    // A pitch 20 units wide, for instance, would give an x scale of 2.
    const Vector3f pitchScale(kSamplePitchWidth / 10.0f, 1.0f, kSamplePitchLength / 10.0f);
    if (Transform* pitchTransform = pitch.QueryComponent<Transform>())
        pitchTransform->SetLocalScale(pitchScale);
    if (BoxCollider* turf = pitch.QueryComponent<BoxCollider>())
    {
        // Dividing by the scale undoes what the Transform multiplies in: the local size comes to
        // 10 by 1 by 10, and the collider covers the pitch's full width and length in the world.
        turf->SetSize(Vector3f(kSamplePitchWidth / pitchScale.x, 1.0f, kSamplePitchLength / pitchScale.z));
        // A box one unit high centred half a unit down has its top face at y = 0, level with the
        // drawn plane.
        turf->SetCenter(Vector3f(0.0f, -0.5f, 0.0f));
    }
    // Fingers put pieces where their rays meet the pitch's floor.
    pitch.SetLayer(kFingerSurfaceLayer);
    Halvo::Material* pitchMaterial = NewLitMaterial("Pitch", assets.diffuse, checker);
    AddMeshRenderer(pitch, assets.plane, *pitchMaterial);
    assets.builder.AddSceneObject(level, *pitchMaterial);
    assets.builder.AddSceneObject(level, pitch);
    return pitch;
}

// Only the texture and the material are added to the level here, so the caller can still add
// components to the ball before storing it.
Halvo::GameObject& NewSampleBall(SampleSceneAssets& assets, int level, const Vector3f& position)
{
    Texture2D* ballTexture = NewBallTexture();
    assets.builder.AddSceneObject(level, *ballTexture);
    // The sphere is a unit across; its collider is sized in the sphere's own units.
    Halvo::GameObject& ball = NewObjectAt("Ball", position, "Rigidbody");
    // Used without a null check because the object was created with a Rigidbody just above.
    ball.QueryComponent<Rigidbody>()->SetAngularDrag(kSampleBallAngularDrag);
    // A radius of 0.25, for example, gives a scale of 0.5, since the unit sphere's own radius is
    // 0.5.
    const float ballScale = kSampleBallRadius / 0.5f;
    if (Transform* ballTransform = ball.QueryComponent<Transform>())
        ballTransform->SetLocalScale(Vector3f(ballScale, ballScale, ballScale));
    AddComponent(ball, "SphereCollider", nullptr);
    // This comes to 0.5 in local units whatever the ball's radius; the Transform's scale turns it
    // back into kSampleBallRadius.
    if (SphereCollider* shell = ball.QueryComponent<SphereCollider>())
        shell->SetRadius(kSampleBallRadius / ballScale);
    Halvo::Material* ballMaterial = NewLitMaterial("Ball", assets.diffuse, ballTexture);
    AddMeshRenderer(ball, assets.sphere, *ballMaterial);
    assets.builder.AddSceneObject(level, *ballMaterial);
    ball.SetTag(unsigned(StringToTag(GameTexts::kBallTag)));
    return ball;
}
