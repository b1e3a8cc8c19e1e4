#include "Tools/DataBuilder/GameScenes.h"

#include "Game/GameTexts.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/SampleScripts.h"
#include "Tools/DataBuilder/SampleShaders.h"

namespace
{
// High enough that at kick-off both goals, their nets and the ground behind them lie between the
// score tabs at the screen's top and bottom edges.
const float kMatchCameraHeight = 19.0f;
const float kMatchSunTilt = 70.0f * 3.14159265f / 180.0f;
// The clear lid's thickness (kMatchLidGap above the boards).
const float kMatchLidThickness = 1.0f;
// The floor's collider reaches to the boards behind the goals, so that a ball in a goal stays on
// the ground; the picture covers the pitch alone.
const float kMatchFloorReach = kMatchGoalLineZ + kGoalDepth + kMatchBoardThickness;
// The markings' picture: a power of two each way, about the pitch's shape.
const int kMatchMarkingsWide = 256;
const int kMatchMarkingsLong = 512;
const ColorRGBAf kMatchBoardColor(0.92f, 0.9f, 0.82f, 1.0f);
// Grass beyond the boards, a little below the pitch, so that the camera following the ball to an
// end never looks past the ground; the built-in plane scaled this many times.
const float kMatchSurroundScale = 4.0f;
const float kMatchSurroundDrop = 0.02f;
const ColorRGBAf kMatchSurroundColor(0.16f, 0.36f, 0.16f, 1.0f);
const ColorRGBAf kMatchMarkerColor(0.1f, 0.2f, 0.1f, 1.0f);
const ColorRGBAf kMatchPieceColor(0.95f, 0.55f, 0.1f, 1.0f);
// The marker: the built-in cylinder squashed to a disc this wide and thin.
const float kMatchMarkerWidth = 0.7f;
const float kMatchMarkerThickness = 0.005f;
// The piece's post: its straight part reaches 0.5 above and below the ball's centre, beyond any
// height the ball reaches under the lid.
const float kMatchPieceHeight = 1.6f;

Halvo::Material& NewTintedMaterial(SampleSceneAssets& assets, int level, const std::string& name, const ColorRGBAf& color)
{
    Halvo::Material* material = NewLitMaterial(name, assets.diffuse, nullptr);
    material->SetColor(Varnix::FastPropertyName("_Color"), color);
    assets.builder.AddSceneObject(level, *material);
    return *material;
}

// A board: the built-in cube stretched over the box, its collider the cube's, tagged for the
// ball's knock.
void AddBoard(SampleSceneAssets& assets, int level, Halvo::Material& material, PhysicMaterial& slick, const std::string& name,
    const Vector3f& centre, const Vector3f& size)
{
    Halvo::GameObject& board = NewObjectAt(name, centre, "BoxCollider");
    board.QueryComponent<Transform>()->SetLocalScale(size);
    board.QueryComponent<BoxCollider>()->SetMaterial(&slick);
    AddMeshRenderer(board, assets.cube, material);
    board.SetTag(unsigned(StringToTag(GameTexts::kSecondImpactTag)));
    assets.builder.AddSceneObject(level, board);
}

// The pitch: the generated floor with its markings on the finger layer, over a slab whose top is
// the ground; boards along both touchlines, along each goal line beside the mouth and behind each
// goal.
Halvo::GameObject& AddMatchPitch(SampleSceneAssets& assets, int level, PhysicMaterial& slick)
{
    DataFolderBuilder& builder = assets.builder;
    Mesh* floor = NewPitchMesh(kSamplePitchWidth, kSamplePitchLength);
    builder.AddSceneObject(level, *floor);
    Texture2D* markings = DrawPitchMarkings(kMatchMarkingsWide, kMatchMarkingsLong, kSamplePitchWidth, kSamplePitchLength).NewTexture("Pitch Markings");
    builder.AddSceneObject(level, *markings);
    Halvo::Material* turf = NewLitMaterial("Pitch", assets.diffuse, markings);
    builder.AddSceneObject(level, *turf);

    Halvo::GameObject& pitch = NewObjectAt("Pitch", Vector3f(0.0f, 0.0f, 0.0f), "BoxCollider");
    BoxCollider* slab = pitch.QueryComponent<BoxCollider>();
    slab->SetSize(Vector3f(kSamplePitchWidth, 1.0f, 2.0f * kMatchFloorReach));
    slab->SetCenter(Vector3f(0.0f, -0.5f, 0.0f));
    // Fingers put pieces where their rays meet the floor, and nothing else lies on its layer.
    pitch.SetLayer(kFingerSurfaceLayer);
    AddMeshRenderer(pitch, *floor, *turf);
    builder.AddSceneObject(level, pitch);

    // The grass beyond is on the finger layer too, so that a piece stays under its finger when a
    // swipe runs off the pitch: a fast one towards a board, its finger seen last on the pitch short
    // of the ball and next beyond the board, would otherwise leave its piece short of the ball.
    // Fingers meet it level with the pitch's floor, however far below that it is drawn, so that a
    // piece whose finger crosses a board stays at the ball's height: one put lower would meet the
    // ball from below and lift it over the board. Its colliders lie around the floor's, not under
    // it: the ball, which rests on the floor, would otherwise rest on both.
    Halvo::GameObject& surround = NewObjectAt("Surround", Vector3f(0.0f, -kMatchSurroundDrop, 0.0f));
    surround.QueryComponent<Transform>()->SetLocalScale(Vector3f(kMatchSurroundScale, 1.0f, kMatchSurroundScale));
    AddMeshRenderer(surround, assets.plane, NewTintedMaterial(assets, level, "Surround", kMatchSurroundColor));
    builder.AddSceneObject(level, surround);
    const float reach = 5.0f * kMatchSurroundScale, pitchX = kSamplePitchWidth / 2.0f;
    const struct
    {
        const char* name;
        float x0, x1, z0, z1;
    } grasses[] = {{"Left Grass", -reach, -pitchX, -reach, reach}, {"Right Grass", pitchX, reach, -reach, reach},
        {"Near Grass", -pitchX, pitchX, -reach, -kMatchFloorReach}, {"Far Grass", -pitchX, pitchX, kMatchFloorReach, reach}};
    for (const auto& g : grasses)
    {
        Halvo::GameObject& grass = NewObjectAt(g.name, Vector3f((g.x0 + g.x1) / 2.0f, -0.5f, (g.z0 + g.z1) / 2.0f), "BoxCollider");
        grass.QueryComponent<BoxCollider>()->SetSize(Vector3f(g.x1 - g.x0, 1.0f, g.z1 - g.z0));
        grass.SetLayer(kFingerSurfaceLayer);
        builder.AddSceneObject(level, grass);
    }

    Halvo::Material& boards = NewTintedMaterial(assets, level, "Boards", kMatchBoardColor);
    const float y = kMatchBoardHeight / 2.0f;
    const float sideX = kSamplePitchWidth / 2.0f + kMatchBoardThickness / 2.0f;
    const float sideLength = 2.0f * kMatchFloorReach + 2.0f * kMatchBoardThickness;
    AddBoard(assets, level, boards, slick, "Left Board", Vector3f(-sideX, y, 0.0f), Vector3f(kMatchBoardThickness, kMatchBoardHeight, sideLength));
    AddBoard(assets, level, boards, slick, "Right Board", Vector3f(sideX, y, 0.0f), Vector3f(kMatchBoardThickness, kMatchBoardHeight, sideLength));
    // Each end board runs from the touchline to the goal's post, outside the mouth.
    const float postX = kGoalMouthWidth / 2.0f + kGoalBarThickness;
    const float endWidth = kSamplePitchWidth / 2.0f - postX;
    const float endX = postX + endWidth / 2.0f;
    const struct
    {
        const char* end;
        float side;
    } ends[] = {{"Bottom", -1.0f}, {"Top", 1.0f}};
    for (const auto& e : ends)
    {
        const float lineZ = e.side * (kMatchGoalLineZ + kMatchBoardThickness / 2.0f);
        const Vector3f endSize(endWidth, kMatchBoardHeight, kMatchBoardThickness);
        AddBoard(assets, level, boards, slick, std::string(e.end) + " Left End Board", Vector3f(-endX, y, lineZ), endSize);
        AddBoard(assets, level, boards, slick, std::string(e.end) + " Right End Board", Vector3f(endX, y, lineZ), endSize);
        AddBoard(assets, level, boards, slick, std::string(e.end) + " Back Board",
            Vector3f(0.0f, y, e.side * (kMatchFloorReach - kMatchBoardThickness / 2.0f)),
            Vector3f(kSamplePitchWidth, kMatchBoardHeight, kMatchBoardThickness));
    }
    // Nothing draws the lid, and no finger's ray meets it.
    Halvo::GameObject& lid = NewObjectAt("Lid", Vector3f(0.0f, kMatchBoardHeight + kMatchLidGap + kMatchLidThickness / 2.0f, 0.0f), "BoxCollider");
    lid.QueryComponent<BoxCollider>()->SetSize(
        Vector3f(kSamplePitchWidth + 2.0f * kMatchBoardThickness, kMatchLidThickness, 2.0f * kMatchFloorReach));
    builder.AddSceneObject(level, lid);
    return pitch;
}

// Every field setter's outcome, the first failure kept.
struct FieldSetter
{
    MonoBehaviour& behaviour;
    std::string& error;
    bool ok = true;

    template <class T>
    FieldSetter& Set(const char* field, const T& value)
    {
        if (ok)
            ok = SetScriptField(behaviour, field, value, error);
        return *this;
    }
};
}

bool WriteMatchScene(SampleSceneAssets& assets, std::string& error)
{
    DataFolderBuilder& builder = assets.builder;
    const int level = kMatchLevel;
    // The camera looks straight down, the pitch's length upright on the portrait screen; touches'
    // rays are taken from it, which scripts find by its tag.
    Halvo::GameObject& camera = NewObjectAt("Main Camera", Vector3f(0.0f, kMatchCameraHeight, 0.0f), "Camera");
    camera.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 3.14159265f / 2.0f));
    camera.SetTag(unsigned(StringToTag(kMainCameraTag)));
    AddComponent(camera, "AudioListener", nullptr);
    Halvo::GameObject& sun = NewObjectAt("Directional Light", Vector3f(0.0f, 10.0f, -5.0f), "Light");
    sun.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kMatchSunTilt));
    Light* sunLight = sun.QueryComponent<Light>();
    sunLight->SetType(Light::kLightDirectional);
    sunLight->SetColor(kSampleSunColor);
    sunLight->SetIntensity(kSampleSunIntensity);
    builder.AddSceneObject(level, sun);

    // The boards and the pieces are smooth, as a table game's are: they push the ball along their
    // normals alone. Held by friction, a rolling ball pressed into a board, by a piece or into a
    // corner, climbed the board by its own spin, up to the lid and over the boards.
    PhysicMaterial& slick = *NewNamed<PhysicMaterial>("Slick");
    slick.SetDynamicFriction(0.0f);
    slick.SetStaticFriction(0.0f);
    slick.SetFrictionCombine(kKitCombineMinimum);
    slick.SetBouncyness(kSampleBounce);
    builder.AddSceneObject(level, slick);
    Halvo::GameObject& pitch = AddMatchPitch(assets, level, slick);

    // The ball waits on the centre spot, kept below its top speed, and knocks on pieces and boards.
    Halvo::GameObject& ball = NewSampleBall(assets, level, Vector3f(0.0f, kSampleBallRadius, 0.0f));
    Transform* ballTransform = ball.QueryComponent<Transform>();
    MonoBehaviour* speedLimit = AddScriptComponent(ball, "SpeedLimit", error);
    if (speedLimit == nullptr || !FieldSetter{*speedLimit, error}.Set("body", static_cast<Object*>(ball.QueryComponent<Rigidbody>())).ok)
        return false;
    std::vector<Object*> pieceClips, boardClips;
    for (AudioClip* clip : NewImpactClips(kPieceImpact))
    {
        builder.AddSceneObject(level, *clip);
        pieceClips.push_back(clip);
    }
    for (AudioClip* clip : NewImpactClips(kBoardImpact))
    {
        builder.AddSceneObject(level, *clip);
        boardClips.push_back(clip);
    }
    MonoBehaviour* knocks = AddScriptComponent(ball, "CollisionSound", error);
    if (knocks == nullptr || !FieldSetter{*knocks, error}.Set("firstTagClips", pieceClips).Set("secondTagClips", boardClips).ok)
        return false;
    builder.AddSceneObject(level, ball);

    // The camera glides after the ball at the height that shows the whole pitch.
    MonoBehaviour* follow = AddScriptComponent(camera, "CameraFollow", error);
    if (follow == nullptr
        || !FieldSetter{*follow, error}.Set("target", static_cast<Object*>(ballTransform)).Set("height", kMatchCameraHeight).ok)
        return false;
    builder.AddSceneObject(level, camera);

    // A dark disc on the ground under the ball, wider than the ball so that it shows from above.
    Halvo::GameObject& marker = NewObjectAt("Ground Marker", Vector3f(0.0f, 0.05f, 0.0f));
    marker.QueryComponent<Transform>()->SetLocalScale(Vector3f(kMatchMarkerWidth, kMatchMarkerThickness, kMatchMarkerWidth));
    AddMeshRenderer(marker, assets.cylinder, NewTintedMaterial(assets, level, "Ground Marker", kMatchMarkerColor));
    MonoBehaviour* markerFollow = AddScriptComponent(marker, "GroundMarkerFollow", error);
    if (markerFollow == nullptr || !FieldSetter{*markerFollow, error}.Set("target", static_cast<Object*>(ballTransform)).ok)
        return false;
    builder.AddSceneObject(level, marker);

    // The template the player pieces are cloned from: inactive, so that it never takes part itself
    // (its set-up never runs and searches for pieces skip it), while its clones start active. It
    // carries its collider and looks; a piece adds its own body when it sets itself up. A piece
    // stands where its finger's ray meets the ground; it is drawn as a ball at the ball's height,
    // and collides as an upright post through that height, as a table game's mallet does: a push
    // meets the ball level with its centre, however the ball stands, and drives it along the
    // ground. Centred on the ground, a round met the ball below its middle and launched it over the
    // boards; centred at the ball's height, it squeezed a ball that fingers closed on from around
    // it up into the air, as soon as the ball stood a hair above the rounds' middles.
    Halvo::GameObject& piece = NewObjectAt("Piece", Vector3f(0.0f, 0.0f, 0.0f), "CapsuleCollider");
    CapsuleCollider* pieceShell = piece.QueryComponent<CapsuleCollider>();
    pieceShell->SetRadius(kSamplePieceRadius);
    pieceShell->SetHeight(kMatchPieceHeight);
    pieceShell->SetDirection(1);
    pieceShell->SetCenter(Vector3f(0.0f, kSampleBallRadius, 0.0f));
    pieceShell->SetMaterial(&slick);
    Mesh* pieceSphere = NewPieceMesh(kSamplePieceRadius, kSampleBallRadius);
    builder.AddSceneObject(level, *pieceSphere);
    AddMeshRenderer(piece, *pieceSphere, NewTintedMaterial(assets, level, "Piece", kMatchPieceColor));
    piece.SetTag(unsigned(StringToTag(GameTexts::kFirstImpactTag)));
    MonoBehaviour* pieceScript = AddScriptComponent(piece, "FingerPlayer", error);
    if (pieceScript == nullptr)
        return false;
    piece.Deactivate(Halvo::kNormalDeactivate);
    builder.AddSceneObject(level, piece);

    Halvo::GameObject& spawner = NewObjectAt("Finger Player Spawner", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* spawning = AddScriptComponent(spawner, "FingerPlayerSpawner", error);
    if (spawning == nullptr
        || !FieldSetter{*spawning, error}
                .Set("playerPrefab", static_cast<Object*>(pieceScript))
                .Set("pitch", static_cast<Object*>(pitch.QueryComponent<BoxCollider>()))
                .ok)
        return false;
    builder.AddSceneObject(level, spawner);
    MatchHudPictures pictures = {nullptr, nullptr, nullptr};
    return WriteMatchGoals(assets, pictures, error) && WriteMatchHud(assets, pictures, error);
}
