#pragma once
// The sample game's bundle folder: "Data" with "mainData" (every global manager and the
// start-up scene), "level0" (the menu), "level1" (the match) and the built-in resources file.
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

#include "Runtime/Serialize/SerializeTypes.h"

#include <map>
#include <string>
#include <vector>

// The scenes' names as the build settings list them, in build order.
extern const char* const kSampleSceneNames[3];

// The tone the showcase's ball plays once on awake: mono 16-bit PCM.
const float kSampleToneHertz = 440.0f;
const float kSampleToneSeconds = 0.5f;
const int kSampleToneFrequency = 22050;

class AudioClip;
// The showcase's camera plays a phrase of two notes once on awake as music: an MP3 clip (native
// codec, a variable-bit-rate packet table), stereo, its notes a second each at this level.
const float kSamplePhraseHertz[2] = {523.25f, 659.25f};
const float kSamplePhraseNoteSeconds = 1.0f;
const int kSamplePhraseFrequency = 44100;
const float kSamplePhraseLevel = 0.3f;
AudioClip* NewShowcasePhraseClip();
// The showcase's crate chimes once on awake: a struck note dying away, as Ogg Vorbis (mono),
// played as a decoded stream.
const float kSampleChimeHertz = 880.0f;
const float kSampleChimeSeconds = 0.8f;
const int kSampleChimeFrequency = 22050;
AudioClip* NewShowcaseChimeClip();
// The showcase's clips a test sound can stand in for.
const char* const kShowcasePhraseClipName = "Showcase Phrase";
const char* const kShowcaseChimeClipName = "Showcase Chime";
// A sound file that a showcase clip holds in place of its own, for tests of the player.
struct SampleTestSound
{
    // The file's name, as given, for messages.
    std::string file;
    std::vector<UInt8> bytes;
    bool decompressOnLoad = false;
};
// A clip of the name holding the file's bytes: Ogg Vorbis as they are, MP3 as a native-codec
// clip; null, with the reason naming the file, when the bytes are neither, or are MP3 of which
// the player would play nothing.
AudioClip* NewTestSoundClip(const std::string& name, const SampleTestSound& sound, std::string& error);

// The showcase's ball drops from this height onto the pitch, whose top is the ground at
// height 0, and comes to rest on it at the height of its radius.
const float kSampleBallDropHeight = 3.0f;
const float kSampleBallRadius = 0.25f;
// The turf holds a rolling ball back: without it a ball knocked sideways rolls off the pitch.
const float kSampleBallAngularDrag = 3.0f;
// How much of its speed a ball keeps off what it meets (the turf's bounce, and the match's boards').
const float kSampleBounce = 0.3f;
// The player pieces are spheres a little larger than the ball.
const float kSamplePieceRadius = 0.3f;
const float kSamplePitchWidth = 10.0f;
const float kSamplePitchLength = 16.0f;

// A crate (the built-in cube) hangs under the falling ball, welded to the world by a fixed joint
// whose break force lies well above the crate's own weight (a unit mass) and well below the
// ball's landing on it: the weld holds until the ball lands, breaks, and both end on the pitch.
// It hangs off the ball's line, so that the ball, bouncing back onto it, rolls off its edge.
const float kSampleCrateHeight = 0.9f;
const float kSampleCrateOffset = 0.35f;
const float kSampleCrateBreakForce = 60.0f;

// The showcase's sun: a directional light turned this many radians about x (down onto the
// pitch), in a warm white.
const float kSampleSunTilt = 50.0f * 3.14159265f / 180.0f;
const ColorRGBAf kSampleSunColor(1.0f, 0.96f, 0.84f, 1.0f);
const float kSampleSunIntensity = 0.9f;

// The showcase's "Mover" walks along x at this speed, in units a second; its script's own
// default is 1.
const float kSampleMoverSpeed = 2.0f;

// The showcase's walkway (Tools/DataBuilder/WalkwayMeshes.h) starts at this x and runs along +x,
// centred on this z; "Walker", a capsule half the built-in one's size with a character
// controller, starts on the pitch at its x, walks at its speed and stops on the platform.
const float kSampleWalkwayStartX = 1.0f;
const float kSampleWalkwayZ = 4.0f;
const float kSampleWalkerStartX = -0.5f;
const float kSampleWalkerScale = 0.5f;
const float kSampleWalkerSpeed = 1.5f;
const float kSampleWalkerStopX = 3.5f;
const float kSampleWalkerSlopeLimit = 45.0f;

// The showcase's "Curve Bobber", a small sphere on the left of the pitch, takes its height from a
// curve stored with its script: these three keys (time, height, in-slope, out-slope), ping-ponging
// before and after them.
const float kSampleBobberKeys[3][4] = {{0.0f, 0.5f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.5f, 0.5f}, {2.5f, 1.0f, -1.0f, -1.0f}};
const float kSampleBobberX = -2.5f;
const float kSampleBobberZ = 1.0f;
const float kSampleBobberScale = 0.4f;
// The showcase's "Main Camera" looks down the pitch from behind its near end, tilted down by this
// many radians, so that every exhibit stands in the band between the GUI panel at the top of the
// screen and the form in its lower third, and the ground is seen steeply enough for the ball's
// round shadow to show.
const Vector3f kShowcaseCameraPosition(0.0f, 4.3f, -15.0f);
const float kShowcaseCameraTilt = 11.0f * 3.14159265f / 180.0f;
// The showcase's "Car": a box body (kShowcaseCarSize, kShowcaseCarMass kg) on four wheel colliders
// at its bottom corners, on the pitch's left facing +z. "CarDriver" (Game/Scripts/CarDriver.cs)
// runs every wheel's motor for kShowcaseCarDriveSeconds with the front wheels steered a little
// towards +x, then brakes; the car stops and comes to rest on its springs. Each spring carries a
// quarter of the car at about half its travel, and each tire grips with a little more than a
// quarter of the car's weight.
const float kShowcaseCarX = -3.3f;
const float kShowcaseCarZ = -4.5f;
const float kShowcaseCarSize[3] = {0.8f, 0.3f, 1.4f};
const float kShowcaseCarMass = 1.0f;
const float kShowcaseWheelRadius = 0.2f;
const float kShowcaseWheelTravel = 0.15f;
const float kShowcaseWheelSpring = 35.0f;
const float kShowcaseWheelDamper = 3.0f;
const float kShowcaseWheelMass = 0.05f;
// The tire curves: slip (units a second) and force (newtons) at the extremum and the asymptote.
const float kShowcaseTireCurve[5] = {1.0f, 3.0f, 2.0f, 2.0f, 1.0f};
const float kShowcaseCarMotorTorque = 0.1f;
const float kShowcaseCarBrakeTorque = 1.0f;
const float kShowcaseCarSteerAngle = 5.0f;
const float kShowcaseCarDriveSeconds = 2.0f;
// Where the car rests on its springs: the height of its body's centre over the pitch.
const float kShowcaseCarRestHeight =
    kShowcaseCarSize[1] * 0.5f + kShowcaseWheelTravel + kShowcaseWheelRadius - kShowcaseCarMass * 9.81f / 4.0f / kShowcaseWheelSpring;
// The showcase's "Stilt": a box whose body stands on a raycast collider of this length hanging from
// its centre (its rotation held), between the bundle's crate and the crate; a thin post shows the ray.
const float kShowcaseStiltLength = 0.8f;
const float kShowcaseStiltBoxSize = 0.4f;
const float kShowcaseStiltX = -0.2f;
const float kShowcaseStiltZ = -2.5f;

// The web data file beside "Data" that the showcase's "BundleLoader" opens as an asset bundle; its
// main asset is "Bundle Crate", the built-in cube tinted, which the loader copies onto the pitch
// beside the crate.
const char* const kShowcaseWebDataFile = "Web/Showcase.halvoweb";
const char* const kShowcaseBundleCrateName = "Bundle Crate";
const ColorRGBAf kShowcaseBundleCrateTint(1.0f, 0.55f, 0.2f, 1.0f);

// Behind the crate the showcase's joints stand in a row at this depth, above the walkway:
// - "Paddle", a bar that its hinge's motor turns about z through its centre at this speed
//   (degrees a second) with at most this force;
// - "Weight", a small sphere hanging on a spring joint from where it starts, its band from 0 to
//   the maximum distance, bobbing on the spring;
// - "Upper Limb" and "Lower Limb", two capsules of a unit's length lying level along x from the
//   shoulder, each on a character joint at its left end (the upper to the world, the lower to the
//   upper), swinging down about z as far as the joints' first swing limit;
// - "Block", a cube that a configurable joint's drive slides along x to its target from where it
//   started, every other motion locked; Game/Scripts/DriveFlipper.cs sends the target to the other
//   side every interval.
const float kSampleJointRowZ = 6.0f;
const float kSamplePaddleX = -3.0f;
const float kSamplePaddleY = 3.2f;
const float kSamplePaddleSpeed = 90.0f;
const float kSamplePaddleForce = 20.0f;
const float kSampleWeightX = -1.2f;
const float kSampleWeightY = 3.6f;
const float kSampleWeightScale = 0.4f;
const float kSampleWeightMaxDistance = 0.8f;
const float kSampleWeightSpring = 30.0f;
const float kSampleWeightDamper = 0.3f;
const float kSampleLimbShoulderX = 0.5f;
const float kSampleLimbShoulderY = 3.4f;
const float kSampleLimbSwingLimit = 40.0f;
const float kSampleBlockX = 3.5f;
const float kSampleBlockY = 2.7f;
const float kSampleBlockTarget = 0.75f;
const float kSampleBlockFlipSeconds = 2.0f;

// The showcase's "Swinger", a cube on the right of the pitch, plays the looping clip "Showcase
// Sway" automatically: it sways along x from one point to the other and back, swinging about z
// from one side to the other, and the clip's event "Beat" calls its script once in each loop.
const float kSampleSwayLoopSeconds = 2.0f;
const float kSampleSwayBeatTime = 1.0f;
const float kSampleSwingerFrom[3] = {1.2f, 1.7f, -1.0f};
const float kSampleSwingerTo[3] = {2.4f, 1.7f, -1.0f};
// Degrees either side of upright.
const float kSampleSwingerSwing = 30.0f;
const float kSampleSwingerScale = 0.5f;
// The showcase's "Fountain" (Tools/DataBuilder/ShowcaseFountain.h) stands on the pitch right of
// the crate, two units nearer the camera than the swinger, whose height its drops reach.
const float kSampleFountainX = 1.4f;
const float kSampleFountainZ = -3.0f;
// The showcase's "Waving Line" (Tools/DataBuilder/ShowcaseEffects.h) waves its points in the
// free right foreground, low above the pitch and wholly in the camera's view.
const float kShowcaseWavingLineX = 2.7f;
const float kShowcaseWavingLineHeight = 0.6f;
const float kShowcaseWavingLineZ = -4.2f;
const int kShowcaseWavingLinePoints = 12;
const float kShowcaseWavingLineLength = 1.2f;

// The showcase's screen elements: a caption 8 pixels in from the top left in the built-in font,
// and a badge picture of kShowcaseBadgeSize square with a rim of kShowcaseBadgeBorder pixels drawn
// into the inset's box, 8 pixels in from the bottom right. A text mesh stands on the pitch behind
// the crate, left of the downloaded one.
const char* const kShowcaseCaption = "Halvo showcase";
const int kShowcaseBadgeSize = 32;
const int kShowcaseBadgeBorder = 4;
const Rectf kShowcaseBadgeInset(-56.0f, 8.0f, 48.0f, 48.0f);
// The showcase's effects (Tools/DataBuilder/ShowcaseSky.h): a bright point with a lens flare
// high above the far end of the pitch, a halo round the ball, and a projector kept straight above
// the ball casting a round shadow of kShowcaseShadowRadius onto the pitch; the projector's
// "EffectsProbe" says once what they are made of.
const char* const kShowcaseFlareName = "Flare Light";
const Vector3f kShowcaseFlarePosition(-2.5f, 3.2f, 9.0f);
const ColorRGBA32 kShowcaseHaloColor(255, 170, 60, 255);
const float kShowcaseHaloSize = 1.0f;
const char* const kShowcaseProjectorName = "Shadow Projector";
const Vector3f kShowcaseProjectorPosition(0.0f, 6.0f, 0.0f);
const float kShowcaseShadowRadius = 0.9f;
// The ball, its trail and its sparks lie on this layer of their own, which the projector ignores:
// it shades what lies under the ball, not the ball.
const int kShowcaseBallLayer = 9;
const char* const kShowcaseSign = "HALVO";
const Vector3f kShowcaseSignPosition(-3.2f, 0.0f, 2.5f);
const float kShowcaseSignCharacterSize = 0.5f;

// The showcase's "Tinted Crate" stands on the pitch left of the middle, drawn by the shader
// "Showcase/Tinted VertexLit": the built-in "VertexLit" shader's "BASE" pass taken by name, then a
// pass that multiplies what it drew by the material's "_Tint".
const Vector3f kShowcaseTintedCratePosition(-0.9f, 0.2f, -3.6f);
const float kShowcaseTintedCrateSize = 0.4f;
const ColorRGBAf kShowcaseTintedCrateTint(0.45f, 0.7f, 1.0f, 1.0f);
// The showcase's "Sunset Dimmer" (Game/Scripts/SunsetDimmer.cs) lowers the sun to a dusk at this
// time, lays this dusky ambient light (red, green, blue) over the scene, enough to keep every
// exhibit in sight, and turns its fog on. The scene stores its render settings as a new scene
// holds them.
const float kShowcaseSunsetSeconds = 2.0f;
const float kShowcaseSunsetIntensity = 0.4f;
const Vector3f kShowcaseSunsetAmbient(0.45f, 0.35f, 0.42f);

// Brings up the part of the engine that writing needs; once per process.
void InitializeEngineForWriting();

struct SampleBundleOptions
{
    // Level 0 is the showcase the engine's end-to-end tests run (a dropping ball and crate, a
    // tone, scripts that walk, copy and destroy objects, a loader that opens the menu at the first
    // tap) in place of the game's start-up.
    bool showcase = false;
    // Texts replacing built-in shaders', by the shader's declared name.
    std::map<std::string, std::string> shaderTexts;
    // Sound files (Ogg Vorbis, or MP3) the showcase's clips hold in place of their own, by the
    // clip's name (kShowcaseChimeClipName, kShowcasePhraseClipName).
    std::map<std::string, SampleTestSound> sounds;
};

// Writes the bundle folder, making it when missing: its "Data" folder and the showcase's web data
// file are written whole beside what is there, then take its place. False with a message when a
// folder or file cannot be made, the bundle then as it was (or, where there was none, no folder).
bool WriteSampleBundle(const std::string& bundleFolder, const SampleBundleOptions& options, std::string& error);
