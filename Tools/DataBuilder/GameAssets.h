#pragma once
// The game's own assets, made by the data builder's code rather than drawn or recorded
// elsewhere: the impact sounds, the pitch mesh and the pictures with their words.
#include "Runtime/Utilities/Color.h"

#include <algorithm>
#include <string>
#include <vector>

class AudioClip;
class Mesh;
class Texture2D;
struct BakedFont;

// Impact clips: mono 16-bit PCM at this rate, this long, their peak at this share of full scale.
const int kImpactClipFrequency = 22050;
const float kImpactClipSeconds = 0.15f;
const float kImpactClipPeak = 0.8f;

enum ImpactSound
{
    // A hard plastic tock: the ball against a player piece.
    kPieceImpact,
    // A deep wooden knock: the ball against the boards.
    kBoardImpact,
};

// The layer that fingers' rays hit: the pitch's floor lies on it.
const int kFingerSurfaceLayer = 8;

// Registers the game's user tags (the ball's and both impact tags) and the finger layer's name
// in the tag and layer tables, which the stored tag manager writes out; once per process.
void RegisterGameTagsAndLayers();

// Two takes of the impact, a little apart in pitch so that repeated hits do not sound the same,
// named "Piece Hit 1", "Piece Hit 2" or "Board Hit 1", "Board Hit 2".
std::vector<AudioClip*> NewImpactClips(ImpactSound sound);

// The pitch's floor, width along x by length along z, facing up at height 0 and centred on the
// origin; its texture coordinates run from (0, 0) at (-width / 2, -length / 2) to (1, 1) at the far
// corner, so that the markings picture covers it once. Named "Pitch". One quad: the match's only
// light is the sun, which lights a flat floor alike at every vertex, and every further triangle
// over most of the screen costs the software rasteriser time in every frame.
Mesh* NewPitchMesh(float width, float length);

// Where the markings lie on a pitch of the sample's size, in its units, from its centre.
const float kTouchlineInset = 0.35f;
const float kMarkingWidth = 0.1f;
const float kCentreCircleRadius = 1.5f;
const float kPenaltyAreaWidth = 6.0f;
const float kPenaltyAreaDepth = 2.4f;
const float kGoalAreaWidth = 3.2f;
const float kGoalAreaDepth = 0.9f;
const float kPenaltySpotDistance = 1.7f;
const float kSpotRadius = 0.12f;
const ColorRGBA32 kGrassLight(64, 150, 62, 255);
const ColorRGBA32 kGrassDark(52, 128, 52, 255);
const ColorRGBA32 kMarkingColor(242, 246, 238, 255);
// The turf is mown in this many bands across the pitch; an odd count keeps both halves alike.
const int kGrassBands = 9;

// An RGBA picture drawn by code, its bottom row first as textures store them.
class Picture
{
public:
    Picture(int width, int height, const ColorRGBA32& background);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    ColorRGBA32 Pixel(int x, int y) const;

    // Paints the colour over every pixel as far as the shape covers it, sampled 4 x 4 times a
    // pixel; the shape answers for a point in pixel units, (0, 0) at the bottom left corner.
    template <class Shape>
    void Paint(const ColorRGBA32& color, Shape inside);
    // The same over the pixels of columns [left, right) and rows [bottom, top) only, for shapes
    // known to lie within them.
    template <class Shape>
    void PaintWithin(int left, int bottom, int right, int top, const ColorRGBA32& color, Shape inside);

    // Writes the text in the baked font with its pen starting at x on the line whose top is y
    // (pixels, y up); the glyphs' coverage blends the colour in.
    void DrawWords(const BakedFont& font, const std::string& text, float x, float lineTop, const ColorRGBA32& color);
    // The text's advance in the baked font, kerning included.
    static float MeasureWords(const BakedFont& font, const std::string& text);

    // The picture on a canvas of the size, each new pixel the average of the old ones it covers,
    // weighted by their alpha so that see-through pixels do not darken the colours next to them.
    Picture Resampled(int width, int height) const;

    // A mip-mapped RGBA32 texture of the picture; a clamped one never samples across into its
    // opposite edge (GUI pictures, drawn 1:1 or stretched between their borders).
    Texture2D* NewTexture(const std::string& name, bool clamped = false) const;
    // A clamped RGBA32 texture without mip maps, for a picture the GUI only ever draws at about its
    // own size; on a power-of-two canvas it is uploaded as read, with nothing made on loading.
    Texture2D* NewScreenTexture(const std::string& name) const;

private:
    Texture2D* NewTextureOfPixels(const std::string& name, bool clamped, bool mipMaps) const;
    void Blend(int x, int y, const ColorRGBA32& color, float coverage);

    int m_Width, m_Height;
    std::vector<ColorRGBA32> m_Pixels;
};

template <class Shape>
void Picture::Paint(const ColorRGBA32& color, Shape inside)
{
    PaintWithin(0, 0, m_Width, m_Height, color, inside);
}

template <class Shape>
void Picture::PaintWithin(int left, int bottom, int right, int top, const ColorRGBA32& color, Shape inside)
{
    const int kSamples = 4;
    for (int y = std::max(bottom, 0); y < std::min(top, m_Height); ++y)
    {
        for (int x = std::max(left, 0); x < std::min(right, m_Width); ++x)
        {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
            {
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    if (inside(float(x) + (float(sx) + 0.5f) / kSamples, float(y) + (float(sy) + 0.5f) / kSamples))
                        ++hits;
                }
            }
            if (hits != 0)
                Blend(x, y, color, float(hits) / float(kSamples * kSamples));
        }
    }
}

// "Pitch Markings": the mown turf with its white lines (touchlines, goal lines, halfway line,
// centre circle and spot, both penalty and goal areas with their spots), as a picture of the
// given size laid once over a pitch of width by length.
Picture DrawPitchMarkings(int pixelsWide, int pixelsLong, float width, float length);

// The menu's and the heads-up display's pictures, in the 320 by 480 points of the portrait screen.
const int kMenuBackgroundWidth = 320;
const int kMenuBackgroundHeight = 480;
// The pixel size the menu's title is baked at.
const int kMenuTitlePixelSize = 46;
const ColorRGBA32 kMenuTitleColor(255, 214, 80, 255);
// Panels (buttons, score tabs, the help page's panel) are small pictures stretched by their
// styles: everything that must keep its shape (rounded corners, the rim) lies within this many
// pixels of the edge, and what lies between those borders only changes from row to row.
const int kPanelPictureSize = 32;
const int kPanelBorder = 12;

// "Menu Background": the floodlit turf both menu pages share, the game's title ("\n" between its
// lines) standing above the buttons in the title font, the centre circle below them.
Picture DrawMenuBackground(const BakedFont& titleFont, const std::string& title);

enum ButtonLook
{
    kButtonUp,
    kButtonPressed,
};
// "Button" and "Button Pressed": a golden, rounded button and the darker look it has while held.
Picture DrawButtonBackground(ButtonLook look);
// "Score Background": a dark, see-through tab rounded at its top, standing on the screen's edge
// under a player's score.
Picture DrawScoreBackground();
// "Help Panel": a dark, see-through rounded panel behind the help text.
Picture DrawHelpPanel();

// The goals stand behind the goal lines, their mouths on them: posts this far apart on the
// inside, a crossbar this high, and a box of bars this deep behind the line; bars this thick.
const float kGoalMouthWidth = 2.4f;
const float kGoalHeight = 0.8f;
const float kGoalDepth = 0.7f;
const float kGoalBarThickness = 0.08f;

// "Goal Frame": the posts and crossbar standing on the mouth, whose inside runs from
// -kGoalMouthWidth / 2 to kGoalMouthWidth / 2 across x and from the ground up to kGoalHeight at
// z = 0, and the bars of the box that holds the net behind it, reaching kGoalDepth towards +z.
// The mouth's own ground line has no bar, so that the ball rolls in. Each bar is a closed box
// with its own flat faces.
Mesh* NewGoalFramesMesh();
// The number of bars in the goal frame.
const int kGoalFrameBars = 11;

// "Goal Net": the net's two side walls, its back wall and its roof, hung just inside the frame's
// bars, their texture coordinates in net tiles (kGoalNetTile units each) so that the mesh keeps
// its cords square. Seen from either side.
Mesh* NewGoalNetMesh();

// "Piece": a player piece's sphere of the radius, its centre at the height over the piece's origin,
// which stands on the ground.
Mesh* NewPieceMesh(float radius, float height);
const float kGoalNetTile = 0.4f;
// The net's cords, kGoalNetCells to a tile each way, on see-through ground: the picture a tile
// of the net shows, mip-mapped so that a net far away turns to a light haze.
const int kGoalNetCells = 4;
const int kGoalNetPixels = 64;
const ColorRGBA32 kGoalNetCord(244, 244, 236, 230);
Picture DrawGoalNet();
// The net's shader: the texture as it is, blended over what lies behind it, after the opaque
// scene, from both sides and unlit.
extern const char* const kGoalNetShaderSource;

// The goal sound: a rising three-note fanfare over a crowd's roar, mono 16-bit PCM at this rate,
// this long, its peak at this share of full scale; named "Goal".
const int kGoalSoundFrequency = 22050;
const float kGoalSoundSeconds = 1.5f;
const float kGoalSoundPeak = 0.8f;
// The fanfare's notes (C, E and G), each this long before the next.
const float kGoalFanfareHertz[3] = {523.25f, 659.25f, 783.99f};
const float kGoalFanfareNoteSeconds = 0.2f;
AudioClip* NewGoalSound();

// The heads-up display stretches its pictures over these rectangles of the 320 by 480 point
// screen. The pictures are drawn with this many pixels a point, then resampled onto canvases of
// powers of two, which load without being scaled up; the display's stretch undoes the resampling,
// so the words keep their shape.
const int kGoalPicturePoints[2] = {300, 170};
const int kWinPicturePoints[2] = {310, 258};
const int kHudPictureScale = 2;
const int kGoalPicturePixels[2] = {512, 256};
const int kWinPicturePixels[2] = {512, 512};
// Each player's colour on the pictures meant for them.
const ColorRGBA32 kBottomPlayerColor(38, 92, 204, 255);
const ColorRGBA32 kTopPlayerColor(206, 48, 40, 255);
const ColorRGBA32 kPictureInk(255, 214, 46, 255);
const ColorRGBA32 kPictureBorder(250, 250, 250, 255);

// "Goal Picture": the goal's words in large letters on a rounded panel, the same for both players
// (the display turns it for the top one). Transparent outside the panel.
Picture DrawGoalPicture();
// "Bottom Win Picture" or "Top Win Picture": the winner's words under a star on a rounded panel in
// the winner's colour.
Picture DrawWinPicture(bool bottomPlayer);
