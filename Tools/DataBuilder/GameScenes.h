#pragma once
// The sample game's scenes, each written by a function of its own into the data folder builder,
// over what the scenes share: the built-in resources written before them (the diffuse shader, the
// default material, the primitive meshes) and the objects every scene builds the same way.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/Vector3.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <string>

class DataFolderBuilder;
class Font;
class Mesh;
class RenderSettings;
class Shader;
class Texture2D;
namespace Halvo
{
class GameObject;
class Material;
}

// The levels as the build settings list them.
enum SampleLevel
{
    kStartupLevel = 0,
    kMenuLevel = 1,
    kMatchLevel = 2,
    kSampleLevelCount = 3,
};

// What the bundle's scenes share. Everything here lives in the built-in resources file, which
// outlives every scene, so any scene may refer to it.
struct SampleSceneAssets
{
    DataFolderBuilder& builder;
    Shader& diffuse;
    // "Default-Diffuse.mat", a white lit material.
    Halvo::Material& defaultMaterial;
    // The built-in primitives, each a unit across.
    Mesh& cube;
    Mesh& sphere;
    Mesh& cylinder;
    Mesh& capsule;
    // 10 by 10 units, facing up.
    Mesh& plane;
    // The baked built-in font, which the game's styles draw their words in.
    Font* builtinFont = nullptr;
    // Writing the engine tests' showcase rather than the game alone.
    bool showcase = false;
    // Sound files the showcase's clips hold in place of their own, by clip name.
    const std::map<std::string, SampleTestSound>* sounds = nullptr;
};

// Level 0: the game's start-up (screen and touch set-up, then the menu).
bool WriteStartupScene(SampleSceneAssets& assets, std::string& error);
// Level 0 in place of the start-up, for the end-to-end tests of the engine's subsystems: a camera
// with the scene's ears, a ball that drops onto a welded crate and sounds a tone, a fountain of
// particles beside it, a sun, scripts that walk, copy and destroy objects, a walkway of mesh
// colliders that a capsule with a character controller climbs, jointed bodies behind the crate,
// and a loader that opens the menu at the first tap.
bool WriteShowcaseScene(SampleSceneAssets& assets, std::string& error);
// The showcase's web data file (kShowcaseWebDataFile) under the bundle folder, once the data
// folder is written: the built-in resources it refers to are in their file then.
bool WriteShowcaseWebData(SampleSceneAssets& assets, const std::string& bundleFolder, std::string& error);
// The showcase's jointed exhibits behind the crate (SampleBundle.h), stored in the level.
bool WriteShowcaseJoints(SampleSceneAssets& assets, int level, std::string& error);

// The showcase's text and screen elements, drawn by the camera's GUI layer and the scene: the
// caption at the top left in the built-in font, the badge picture at the bottom right and the
// sign standing on the pitch.
void AddShowcaseTextAndGUI(SampleSceneAssets& assets, int level);
// The showcase's effects around the scene (ShowcaseSky.h): the camera's six-sided sky and flare
// layer, render settings with the sky and the halo falloff, the scene's halo manager, a bright
// point with a lens flare high above the far end of the pitch, the ball's halo and a projector
// above the ball casting a round shadow onto the pitch. The scene's render settings, stored
// already, keep the sky and the halo falloff.
bool AddShowcaseSky(SampleSceneAssets& assets, int level, Halvo::GameObject& camera, Halvo::GameObject& ball, RenderSettings& settings,
    std::string& error);
// Level 1: the menu.
bool WriteMenuScene(SampleSceneAssets& assets, std::string& error);
// Level 2: the match.
bool WriteMatchScene(SampleSceneAssets& assets, std::string& error);
// The pictures the match's heads-up display shows for a goal and for each player's win.
struct MatchHudPictures
{
    Texture2D* goal;
    Texture2D* bottomWin;
    Texture2D* topWin;
};
// The match's goals: a framed net with its trigger behind each goal line, one counting for each
// player, the goal sound they play, and the pictures the heads-up display shows for a goal and a
// win, stored in the match and handed back for the display.
bool WriteMatchGoals(SampleSceneAssets& assets, MatchHudPictures& pictures, std::string& error);
// The match's heads-up display (both scores on their tabs, the goal and win pictures, which the
// caller has stored in the match) and the score board it reads, "Score Board".
bool WriteMatchHud(SampleSceneAssets& assets, const MatchHudPictures& pictures, std::string& error);

// The match's goal lines, where the goals' mouths open, lie this far from the centre spot along z:
// the bottom player's goal at -z (the bottom of the portrait screen), the top player's at +z.
const float kMatchGoalLineZ = kSamplePitchLength / 2.0f - kTouchlineInset;
// How high the boards around the match's pitch stand, and how thick they are.
const float kMatchBoardHeight = 0.5f;
const float kMatchBoardThickness = 0.3f;
// A clear lid over the pitch and its boards, as a bubble-hockey table has, this far above the
// boards' tops: a guard that catches a ball popped up between a piece and a board, or between two
// pieces, rather than letting it over the boards.
const float kMatchLidGap = 0.2f;

// The engine's built-in tag of the cameras scripts take touches' rays from.
const char* const kMainCameraTag = "MainCamera";

// A new object of the class with its defaults and the name; the caller stores it.
template <class T>
T* NewNamed(const std::string& name)
{
    T* object = new T(kCreateObjectDefault);
    object->Reset();
    object->SetName(name);
    return object;
}

// A game object with a transform at the position, and the extra component when one is named.
Halvo::GameObject& NewObjectAt(const std::string& name, const Vector3f& position, const char* extraComponent = nullptr);

// Shows the mesh with the material.
void AddMeshRenderer(Halvo::GameObject& gameObject, Mesh& mesh, Halvo::Material& material);

// The built-in plane stretched to the sample pitch's size, on the finger layer, with a slab
// collider whose top is the ground at height 0 and a checkered lit material; the object, its
// material and its texture are stored in the level.
Halvo::GameObject& AddPlanePitch(SampleSceneAssets& assets, int level);

// The ball tagged for the scripts: the built-in sphere scaled to the ball's radius, with a body
// whose turf drag keeps it on the pitch, a collider and a patched lit material stored in the
// level. The caller adds it to the level once it has added what its scene needs on it.
Halvo::GameObject& NewSampleBall(SampleSceneAssets& assets, int level, const Vector3f& position);
