// The game's generated assets: impact clips, the pitch's floor and its markings, and words drawn
// into pictures through the baked font.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/NativeAudioDecoder.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/TriStripper.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/FontBaker.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <memory>

namespace
{
std::vector<SInt16> SamplesOf(const AudioClip& clip)
{
    std::vector<SInt16> samples(clip.GetAudioData().size() / sizeof(SInt16));
    std::memcpy(samples.data(), clip.GetAudioData().data(), samples.size() * sizeof(SInt16));
    return samples;
}

double Energy(const std::vector<SInt16>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += double(samples[i]) * double(samples[i]);
    return sum;
}

int SignChanges(const std::vector<SInt16>& samples)
{
    int changes = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        changes += (samples[i - 1] < 0) != (samples[i] < 0);
    return changes;
}

struct DestroyingObject
{
    void operator()(Object* object) const { DestroyObject(object); }
};
}

TEST(GameAssets, ImpactClipsAreShortCleanDecayingTakesAtTheirPeak)
{
    EnsureEngineClassesRegistered();
    const struct
    {
        ImpactSound sound;
        const char* names[2];
    } cases[] = {
        {kPieceImpact, {"Piece Hit 1", "Piece Hit 2"}},
        {kBoardImpact, {"Board Hit 1", "Board Hit 2"}},
    };
    const size_t frames = size_t(kImpactClipSeconds * float(kImpactClipFrequency));
    const size_t thirtyMilliseconds = size_t(kImpactClipFrequency * 3 / 100);
    std::vector<std::vector<SInt16>> firstTakes;
    for (const auto& c : cases)
    {
        std::vector<AudioClip*> clips = NewImpactClips(c.sound);
        std::vector<AudioClip*> again = NewImpactClips(c.sound);
        ASSERT_EQ(clips.size(), 2u);
        for (size_t take = 0; take < clips.size(); ++take)
        {
            const AudioClip& clip = *clips[take];
            SCOPED_TRACE(c.names[take]);
            EXPECT_EQ(clip.GetName(), std::string(c.names[take]));
            EXPECT_EQ(clip.GetFormat(), int(AudioClip::kFormatMono16));
            EXPECT_EQ(clip.GetFrequency(), kImpactClipFrequency);
            EXPECT_FLOAT_EQ(clip.GetLength(), kImpactClipSeconds);
            const std::vector<SInt16> samples = SamplesOf(clip);
            ASSERT_EQ(samples.size(), frames);
            int peak = 0;
            for (SInt16 sample : samples)
                peak = std::max(peak, std::abs(int(sample)));
            EXPECT_EQ(peak, int(std::lround(kImpactClipPeak * 32767.0f)));
            // Silent at both ends, so that neither the start nor the cut clicks.
            EXPECT_EQ(samples.front(), 0);
            EXPECT_EQ(samples.back(), 0);
            EXPECT_GT(Energy(samples, 0, thirtyMilliseconds), 20.0 * Energy(samples, frames - thirtyMilliseconds, frames));
            // Every build writes the same clips.
            EXPECT_EQ(SamplesOf(*again[take]), samples);
        }
        EXPECT_NE(SamplesOf(*clips[0]), SamplesOf(*clips[1]));
        firstTakes.push_back(SamplesOf(*clips[0]));
        for (AudioClip* clip : clips)
            DestroyObject(clip);
        for (AudioClip* clip : again)
            DestroyObject(clip);
    }
    // The plastic tock rings far higher than the wooden knock.
    EXPECT_GT(SignChanges(firstTakes[0]), 2 * SignChanges(firstTakes[1]));
}

TEST(GameAssets, PitchFloorCoversThePitchFacingUpWithTheMarkingsOnceOverIt)
{
    EnsureEngineClassesRegistered();
    std::unique_ptr<Mesh, DestroyingObject> mesh(NewPitchMesh(kSamplePitchWidth, kSamplePitchLength));
    EXPECT_EQ(mesh->GetName(), std::string("Pitch"));
    // One quad.
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.GetMin().x, -5.0f, 1e-6f);
    EXPECT_NEAR(bounds.GetMax().x, 5.0f, 1e-6f);
    EXPECT_NEAR(bounds.GetMin().z, -8.0f, 1e-6f);
    EXPECT_NEAR(bounds.GetMax().z, 8.0f, 1e-6f);
    EXPECT_EQ(bounds.GetMin().y, 0.0f);
    EXPECT_EQ(bounds.GetMax().y, 0.0f);
    for (unsigned i = 0; i < mesh->GetVertexCount(); ++i)
    {
        const Vector3f& position = mesh->GetVertices()[i];
        const Vector2f& uv = mesh->GetUV()[i];
        EXPECT_EQ(mesh->GetTangentSpace()[i].normal, Vector3f(0.0f, 1.0f, 0.0f)) << i;
        EXPECT_NEAR(uv.x, (position.x + 5.0f) / 10.0f, 1e-6f) << i;
        EXPECT_NEAR(uv.y, (position.z + 8.0f) / 16.0f, 1e-6f) << i;
    }
    IndexList triangles;
    mesh->GetTriangles(triangles);
    ASSERT_EQ(triangles.size(), size_t(2 * 3));
    float area = 0.0f;
    for (size_t i = 0; i < triangles.size(); i += 3)
    {
        const Vector3f& a = mesh->GetVertices()[triangles[i]];
        const Vector3f cross = Cross(mesh->GetVertices()[triangles[i + 1]] - a, mesh->GetVertices()[triangles[i + 2]] - a);
        EXPECT_GT(cross.y, 0.0f) << "triangle " << i / 3 << " faces down";
        area += cross.y * 0.5f;
    }
    EXPECT_NEAR(area, 160.0f, 1e-3f);
}

TEST(GameAssets, PitchMarkingsLieWhereThePitchHasThemAndMirrorAcrossBothCentreLines)
{
    const int wide = 256, along = 512;
    const Picture picture = DrawPitchMarkings(wide, along, kSamplePitchWidth, kSamplePitchLength);
    ASSERT_EQ(picture.Width(), wide);
    ASSERT_EQ(picture.Height(), along);
    auto at = [&](float x, float z) {
        return picture.Pixel(int((x / kSamplePitchWidth + 0.5f) * wide), int((z / kSamplePitchLength + 0.5f) * along));
    };
    const float side = kSamplePitchWidth * 0.5f - kTouchlineInset;
    const float goalLine = kSamplePitchLength * 0.5f - kTouchlineInset;
    const struct
    {
        const char* where;
        float x, z;
    } markings[] = {
        {"centre spot", 0.0f, 0.0f},
        {"halfway line", 2.5f, 0.0f},
        {"centre circle", kCentreCircleRadius, 0.0f},
        {"centre circle, far side", 0.0f, -kCentreCircleRadius},
        {"touchline", side, 3.3f},
        {"other touchline", -side, -5.1f},
        {"goal line", 1.0f, goalLine},
        {"penalty spot", 0.0f, goalLine - kPenaltySpotDistance},
        {"penalty area's front", 2.0f, -(goalLine - kPenaltyAreaDepth)},
        {"penalty area's side", kPenaltyAreaWidth * 0.5f, goalLine - 1.0f},
        {"goal area's front", 0.7f, goalLine - kGoalAreaDepth},
        {"penalty arc", 0.0f, goalLine - kPenaltySpotDistance - kCentreCircleRadius},
    };
    for (const auto& marking : markings)
        EXPECT_EQ(at(marking.x, marking.z), kMarkingColor) << marking.where;
    const struct
    {
        const char* where;
        float x, z;
    } turf[] = {
        {"inside the centre circle", 0.7f, 0.6f},
        {"open play", 3.0f, 4.0f},
        {"inside the goal area", 0.3f, goalLine - 0.45f},
        {"behind the goal line", 2.0f, goalLine + 0.2f},
        {"beside the touchline", side + 0.2f, 1.0f},
        // On the penalty spot's circle, but inside the area, where no arc is drawn.
        {"the arc's part inside the area", 1.4f, goalLine - kPenaltySpotDistance - std::sqrt(1.5f * 1.5f - 1.4f * 1.4f)},
    };
    for (const auto& grass : turf)
    {
        const ColorRGBA32 pixel = at(grass.x, grass.z);
        EXPECT_TRUE(pixel == kGrassLight || pixel == kGrassDark) << grass.where;
    }
    // The turf is mown in bands: both colours show.
    EXPECT_NE(at(3.0f, 0.4f), at(3.0f, 0.4f + kSamplePitchLength / kGrassBands));
    for (int y = 0; y < along; ++y)
    {
        for (int x = 0; x < wide; ++x)
        {
            const ColorRGBA32 pixel = picture.Pixel(x, y);
            ASSERT_EQ(pixel.a, 255) << x << ", " << y;
            ASSERT_EQ(pixel, picture.Pixel(wide - 1 - x, y)) << x << ", " << y;
            ASSERT_EQ(pixel, picture.Pixel(x, along - 1 - y)) << x << ", " << y;
        }
    }

    EnsureEngineClassesRegistered();
    std::unique_ptr<Texture2D, DestroyingObject> texture(picture.NewTexture("Pitch Markings"));
    EXPECT_EQ(texture->GetName(), std::string("Pitch Markings"));
    EXPECT_EQ(texture->GetDataWidth(), wide);
    EXPECT_EQ(texture->GetDataHeight(), along);
    EXPECT_GT(texture->CountDataMipmaps(), 1);
    const ColorRGBA32 corner = picture.Pixel(0, 0);
    EXPECT_EQ(std::memcmp(texture->GetRawImageData(), &corner, sizeof(corner)), 0);
}

TEST(GameAssets, WordsDrawInTheBakedFaceWithItsAdvancesAndKerning)
{
    BakedFont font;
    std::string error;
    ASSERT_TRUE(BakeFont(kBuiltinFontSourceFile, 32, font, error)) << error;
    const float advance = Picture::MeasureWords(font, "GOAL");
    EXPECT_GT(advance, 60.0f);
    // A kerned pair stands closer than its letters' advances.
    EXPECT_LT(Picture::MeasureWords(font, "AV"), Picture::MeasureWords(font, "A") + Picture::MeasureWords(font, "V"));
    EXPECT_EQ(Picture::MeasureWords(font, ""), 0.0f);

    const ColorRGBA32 clear(0, 0, 0, 0), ink(255, 220, 40, 255);
    Picture picture(160, 64, clear);
    const float left = 20.0f, lineTop = 54.0f;
    picture.DrawWords(font, "GOAL", left, lineTop, ink);
    int minX = picture.Width(), maxX = -1, minY = picture.Height(), maxY = -1, solid = 0;
    for (int y = 0; y < picture.Height(); ++y)
    {
        for (int x = 0; x < picture.Width(); ++x)
        {
            const ColorRGBA32 pixel = picture.Pixel(x, y);
            if (pixel.a == 0)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            solid += pixel == ink;
        }
    }
    // The ink spans the measured advance, less the side bearings, and hangs below the line's top
    // by the capitals' height, sitting on the baseline.
    EXPECT_GE(minX, int(left));
    EXPECT_LE(minX, int(left) + 4);
    EXPECT_LE(maxX, int(left + advance));
    EXPECT_GE(maxX, int(left + advance) - 5);
    EXPECT_LT(maxY, int(lineTop));
    EXPECT_GT(maxY - minY, 18);
    EXPECT_LT(maxY - minY, 28);
    EXPECT_GT(solid, 200);
}

TEST(GameAssets, GoalFrameStandsBehindAnOpenMouthAsClosedOutwardFacingBars)
{
    EnsureEngineClassesRegistered();
    std::unique_ptr<Mesh, DestroyingObject> mesh(NewGoalFramesMesh());
    EXPECT_EQ(mesh->GetName(), std::string("Goal Frame"));
    // Each bar a box of its own: six faces of four corners and two triangles.
    ASSERT_EQ(mesh->GetVertexCount(), unsigned(kGoalFrameBars * 24));
    IndexList triangles;
    mesh->GetTriangles(triangles);
    ASSERT_EQ(triangles.size(), size_t(kGoalFrameBars * 36));

    const float outside = kGoalMouthWidth * 0.5f + kGoalBarThickness;
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.GetMin().x, -outside, 1e-5f);
    EXPECT_NEAR(bounds.GetMax().x, outside, 1e-5f);
    EXPECT_NEAR(bounds.GetMin().y, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetMax().y, kGoalHeight + kGoalBarThickness, 1e-5f);
    EXPECT_NEAR(bounds.GetMin().z, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetMax().z, kGoalDepth, 1e-5f);

    // Closed boxes facing out: the divergence theorem gives each bar's volume, positive.
    double volume = 0.0;
    const auto& vertices = mesh->GetVertices();
    for (size_t i = 0; i < triangles.size(); i += 3)
    {
        const Vector3f& a = vertices[triangles[i]];
        const Vector3f& b = vertices[triangles[i + 1]];
        const Vector3f& c = vertices[triangles[i + 2]];
        volume += double(Dot(a, Cross(b, c))) / 6.0;
        const Vector3f normal = mesh->GetTangentSpace()[triangles[i]].normal;
        EXPECT_GT(Dot(Cross(b - a, c - a), normal), 0.0f) << "triangle " << i / 3;
    }
    const double t = kGoalBarThickness, w = kGoalMouthWidth, h = kGoalHeight, d = kGoalDepth;
    const double posts = 4.0 * t * t * (h + t), sides = 2.0 * t * t * (d - 2.0 * t) * 2.0, across = 3.0 * w * t * t;
    EXPECT_NEAR(volume, posts + sides + across, 1e-5);

    // Nothing stands in the mouth: no vertex lies inside the box the ball rolls through.
    for (unsigned i = 0; i < mesh->GetVertexCount(); ++i)
    {
        const Vector3f& p = vertices[i];
        const bool inMouth = std::fabs(p.x) < kGoalMouthWidth * 0.5f - 1e-5f && p.y < kGoalHeight - 1e-5f && p.z < kGoalDepth - kGoalBarThickness - 1e-5f;
        EXPECT_FALSE(inMouth && p.y > kGoalBarThickness + 1e-5f) << i;
        // The ground bars lie along the sides and the back only.
        EXPECT_FALSE(inMouth && p.z < kGoalBarThickness - 1e-5f && std::fabs(p.x) < kGoalMouthWidth * 0.5f - 1e-5f) << i;
    }
}

namespace
{
// The power of one frequency in a stretch of samples (Goertzel).
double PowerAt(const std::vector<SInt16>& samples, size_t from, size_t to, double hertz, double rate)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hertz / rate);
    double previous = 0.0, beforePrevious = 0.0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
    {
        const double next = double(samples[i]) + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = next;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}
}

TEST(GameAssets, GoalSoundRisesThroughItsThreeNotesCleanAtBothEnds)
{
    EnsureEngineClassesRegistered();
    std::unique_ptr<AudioClip, DestroyingObject> clip(NewGoalSound());
    std::unique_ptr<AudioClip, DestroyingObject> again(NewGoalSound());
    EXPECT_EQ(clip->GetName(), std::string("Goal"));
    EXPECT_EQ(clip->GetFormat(), int(AudioClip::kFormatMono16));
    EXPECT_EQ(clip->GetFrequency(), kGoalSoundFrequency);
    EXPECT_FLOAT_EQ(clip->GetLength(), kGoalSoundSeconds);
    const std::vector<SInt16> samples = SamplesOf(*clip);
    ASSERT_EQ(samples.size(), size_t(kGoalSoundSeconds * float(kGoalSoundFrequency)));
    int peak = 0;
    for (SInt16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    EXPECT_EQ(peak, int(std::lround(kGoalSoundPeak * 32767.0f)));
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples.back(), 0);
    EXPECT_EQ(SamplesOf(*again), samples);

    // In the middle of each note's own stretch, that note sounds louder than the other two.
    const double rate = double(kGoalSoundFrequency);
    for (int note = 0; note < 3; ++note)
    {
        const size_t from = size_t((kGoalFanfareNoteSeconds * (float(note) + 0.25f)) * float(kGoalSoundFrequency));
        const size_t to = size_t((kGoalFanfareNoteSeconds * (float(note) + 0.75f)) * float(kGoalSoundFrequency));
        const double own = PowerAt(samples, from, to, kGoalFanfareHertz[note], rate);
        for (int other = 0; other < 3; ++other)
        {
            if (other == note)
                continue;
            EXPECT_GT(own, 4.0 * PowerAt(samples, from, to, kGoalFanfareHertz[other], rate)) << note << " against " << other;
        }
    }
    // It dies away: the last tenth is far quieter than the chord's start.
    const size_t tenth = samples.size() / 10;
    EXPECT_GT(Energy(samples, samples.size() / 2 - tenth, samples.size() / 2), 4.0 * Energy(samples, samples.size() - tenth, samples.size()));
}

namespace
{
struct InkBox
{
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
};

InkBox FindInk(const Picture& picture, const ColorRGBA32& ink, int fromY, int toY)
{
    InkBox box;
    for (int y = fromY; y < toY; ++y)
    {
        for (int x = 0; x < picture.Width(); ++x)
        {
            if (picture.Pixel(x, y) != ink)
                continue;
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minY = std::min(box.minY, y);
            box.maxY = std::max(box.maxY, y);
            ++box.count;
        }
    }
    return box;
}
}

// The display stretches each picture over its rectangle of points: the drawing is checked in those
// points, whatever the canvas's pixels a point are across and up.
TEST(GameAssets, GoalAndWinPicturesAreRoundedPanelsWithCentredWords)
{
    const struct
    {
        const char* name;
        Picture picture;
        const int* points;
        const int* pixels;
        ColorRGBA32 panel;
        // The part of the height (from the bottom) that holds the words.
        float wordsFrom, wordsTo;
    } cases[] = {
        {"goal", DrawGoalPicture(), kGoalPicturePoints, kGoalPicturePixels, ColorRGBA32(22, 40, 74, 255), 0.2f, 0.8f},
        {"bottom win", DrawWinPicture(true), kWinPicturePoints, kWinPicturePixels, kBottomPlayerColor, 0.08f, 0.4f},
        {"top win", DrawWinPicture(false), kWinPicturePoints, kWinPicturePixels, kTopPlayerColor, 0.08f, 0.4f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Picture& picture = c.picture;
        ASSERT_EQ(picture.Width(), c.pixels[0]);
        ASSERT_EQ(picture.Height(), c.pixels[1]);
        const int w = picture.Width(), h = picture.Height();
        const float acrossPerPoint = float(w) / float(c.points[0]), upPerPoint = float(h) / float(c.points[1]);
        // Rounded corners leave the screen behind showing; the border runs round the panel.
        for (const auto& corner : {std::make_pair(0, 0), std::make_pair(w - 1, 0), std::make_pair(0, h - 1), std::make_pair(w - 1, h - 1)})
            EXPECT_EQ(picture.Pixel(corner.first, corner.second).a, 0);
        EXPECT_EQ(picture.Pixel(w / 2, int(4.5f * upPerPoint)), kPictureBorder);
        EXPECT_EQ(picture.Pixel(int(4.5f * acrossPerPoint), h / 2), kPictureBorder);
        EXPECT_EQ(picture.Pixel(int(12.0f * acrossPerPoint), h / 2), c.panel);

        // The words' ink stands in the middle across and in their band up and down, large.
        const InkBox words = FindInk(picture, kPictureInk, int(c.wordsFrom * float(h)), int(c.wordsTo * float(h)));
        ASSERT_GT(words.count, 500);
        EXPECT_NEAR((words.minX + words.maxX) * 0.5f, w * 0.5f, 4.0f * acrossPerPoint);
        EXPECT_GT(words.maxX - words.minX, w / 2);
        EXPECT_LT(words.maxX - words.minX, w * 9 / 10);
        EXPECT_NEAR((words.minY + words.maxY) * 0.5f, (c.wordsFrom + c.wordsTo) * 0.5f * h, 6.0f * upPerPoint);
        // Nothing of the words spills onto the border.
        EXPECT_EQ(FindInk(picture, kPictureInk, 0, int(8.0f * upPerPoint)).count, 0);
        EXPECT_EQ(FindInk(picture, kPictureInk, h - int(8.0f * upPerPoint), h).count, 0);
    }
    // The star stands over the winner's words, the same on both.
    const InkBox star = FindInk(cases[1].picture, kPictureInk, cases[1].picture.Height() / 2, cases[1].picture.Height());
    EXPECT_GT(star.count, 2000);
    EXPECT_NEAR((star.minX + star.maxX) * 0.5f, cases[1].picture.Width() * 0.5f, 2.0f);
    // Resampling blends the star's rim with each panel's own colour, so a few rim pixels round to
    // the ink on one panel and not on the other.
    const InkBox otherStar = FindInk(cases[2].picture, kPictureInk, cases[2].picture.Height() / 2, cases[2].picture.Height());
    EXPECT_EQ(std::make_pair(star.minX, star.maxX), std::make_pair(otherStar.minX, otherStar.maxX));
    EXPECT_EQ(std::make_pair(star.minY, star.maxY), std::make_pair(otherStar.minY, otherStar.maxY));
    EXPECT_NEAR(star.count, otherStar.count, star.count / 500);

    // Stored as read: a power of two each way, no mip maps to make or send, never wrapping round.
    EnsureEngineClassesRegistered();
    for (const auto& c : cases)
    {
        std::unique_ptr<Texture2D, DestroyingObject> texture(c.picture.NewScreenTexture(c.name));
        EXPECT_EQ(texture->GetDataWidth(), c.pixels[0]) << c.name;
        EXPECT_EQ(texture->GetDataHeight(), c.pixels[1]) << c.name;
        EXPECT_FALSE(texture->IsNonPowerOfTwo()) << c.name;
        EXPECT_FALSE(texture->HasMipMap()) << c.name;
        EXPECT_EQ(texture->GetSettings().m_WrapMode, kTexWrapClamp) << c.name;
    }
}

// Resampling onto a canvas of another shape averages what each new pixel covers: a flat colour
// stays exactly that colour, a pixel half over see-through ones keeps its colour and takes the
// share of cover, and a shape keeps its place and its share of the canvas each way.
TEST(GameAssets, ResampledPicturesAverageByCoverWithoutDarkeningEdges)
{
    const ColorRGBA32 clear(0, 0, 0, 0), red(200, 30, 20, 255), black(0, 0, 0, 255), white(255, 255, 255, 255);

    // Ten columns to four, each new one 2.5 old ones: red over the first four, then see-through.
    Picture half(10, 3, clear);
    half.Paint(red, [](float x, float) { return x < 4.0f; });
    const Picture halfResampled = half.Resampled(4, 2);
    const ColorRGBA32 expected[4] = {red, ColorRGBA32(200, 30, 20, 153), clear, clear};
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(halfResampled.Pixel(x, y), expected[x]) << x << ", " << y;
    }

    Picture pair(2, 1, black);
    pair.Paint(white, [](float x, float) { return x >= 1.0f; });
    EXPECT_EQ(pair.Resampled(1, 1).Pixel(0, 0), ColorRGBA32(128, 128, 128, 255));

    // A disc drawn round in square pixels turns into an ellipse of the canvas's proportions, which
    // the display's stretch turns round again.
    Picture disc(600, 340, clear);
    disc.Paint(red, [](float x, float y) { return std::hypot(x - 200.0f, y - 170.0f) <= 100.0f; });
    const Picture squeezed = disc.Resampled(512, 256);
    const InkBox ink = FindInk(squeezed, red, 0, squeezed.Height());
    const float across = 512.0f / 600.0f, up = 256.0f / 340.0f;
    EXPECT_NEAR((ink.minX + ink.maxX + 1) * 0.5f, 200.0f * across, 1.0f);
    EXPECT_NEAR((ink.minY + ink.maxY + 1) * 0.5f, 170.0f * up, 1.0f);
    EXPECT_NEAR(float(ink.maxX - ink.minX + 1), 200.0f * across, 2.0f);
    EXPECT_NEAR(float(ink.maxY - ink.minY + 1), 200.0f * up, 2.0f);
}

// The showcase's compressed clips: the phrase a native-codec MP3 whose packets vary in size, the
// chime Ogg Vorbis played as a decoded stream.
TEST(ShowcaseSounds, ThePhraseIsAnMP3ClipAndTheChimeOggVorbis)
{
    EnsureEngineClassesRegistered();
    AudioClip* phrase = NewShowcasePhraseClip();
    ASSERT_NE(phrase, nullptr);
    EXPECT_TRUE(phrase->IsAppleNative());
    EXPECT_EQ(phrase->GetAudioStreamDescription().mSampleRate, double(kSamplePhraseFrequency));
    EXPECT_EQ(phrase->GetAudioStreamDescription().mChannelsPerFrame, 2u);
    EXPECT_EQ(phrase->GetAudioStreamDescription().mBytesPerPacket, 0u);
    EXPECT_FLOAT_EQ(phrase->GetLength(), 2.0f * kSamplePhraseNoteSeconds);
    std::string reason;
    EXPECT_TRUE(phrase->CheckNativeData(reason)) << reason;
    UInt32 smallest = 0xFFFFFFFF;
    for (const AudioClip::TransferableAudioStreamPacketDescription& packet : phrase->GetPacketDescriptions())
        smallest = std::min(smallest, packet.mDataByteSize);
    EXPECT_LT(smallest, phrase->GetMaxPacketSize());
    EXPECT_FALSE(phrase->GetMagicCookie().empty());

    AudioClip* chime = NewShowcaseChimeClip();
    ASSERT_NE(chime, nullptr);
    EXPECT_EQ(chime->GetFormat(), AudioClip::kFormatOggVorbis);
    EXPECT_EQ(chime->GetFrequency(), kSampleChimeFrequency);
    EXPECT_NEAR(chime->GetLength(), kSampleChimeSeconds, 0.001f);
    EXPECT_FALSE(chime->GetDecompressOnLoad());
    DestroyObject(phrase);
    DestroyObject(chime);
}

// A sound file put in a showcase clip's place: MP3 after any ID3v2 tags, measured by what its
// frames play; Ogg Vorbis as it is, a chained link it cannot play named and left out; anything
// else refused, naming the file, with the reason: MP3 of which the player plays no frame too.
TEST(ShowcaseSounds, ATestSoundIsTakenWithTheLengthItPlaysOrRefused)
{
    EnsureEngineClassesRegistered();
    MP3Encoding encoding;
    encoding.variableBitRate = true;
    const std::vector<UInt8> mp3 = EncodeMP3(AudioTest::SineSamples(440.0f, 0.5f, 44100, 0.5f, 2), 2, 44100, encoding);
    MP3Encoding freeFormat;
    freeFormat.freeFormat = true;
    const std::vector<UInt8> freeMP3 = EncodeMP3(AudioTest::SineSamples(440.0f, 0.5f, 44100, 0.5f, 2), 2, 44100, freeFormat);
    const std::vector<UInt8> monoMP3 = EncodeMP3(AudioTest::SineSamples(440.0f, 0.5f, 22050, 0.5f, 1), 1, 22050, encoding);
    // The first frame of sound, after the encoder's info frame, changed by the function.
    const size_t infoBytes = MP3FrameBytes(mp3.data(), mp3.size());
    const size_t frameBytes = MP3FrameBytes(mp3.data() + infoBytes, mp3.size() - infoBytes);
    ASSERT_GT(infoBytes, 0u);
    ASSERT_GT(frameBytes, 4u);
    const auto firstFrame = [&](size_t bytes, const std::function<void(std::vector<UInt8>&)>& change) {
        std::vector<UInt8> frame(mp3.begin() + std::ptrdiff_t(infoBytes), mp3.begin() + std::ptrdiff_t(infoBytes + bytes));
        change(frame);
        return frame;
    };
    const std::vector<UInt8> loneHeader = firstFrame(4, [](std::vector<UInt8>&) {});
    const std::vector<UInt8> reservedRate = firstFrame(frameBytes, [](std::vector<UInt8>& frame) { frame[2] |= 0x0C; });
    // Three silent MPEG layer I frames: 288 kbit/s at 44100 Hz, mono, 78 slots of 4 bytes each.
    std::vector<UInt8> layerOne;
    for (int i = 0; i < 3; ++i)
    {
        std::vector<UInt8> frame(312, 0);
        const UInt8 header[4] = {0xFF, 0xFF, 0x90, 0xC0};
        std::copy(header, header + 4, frame.begin());
        layerOne = AudioTest::Joined(layerOne, frame);
    }
    const std::vector<UInt8> freeThenZeros
        = AudioTest::Joined(firstFrame(4, [](std::vector<UInt8>& frame) { frame[2] &= 0x0F; }), std::vector<UInt8>(1000, 0));
    const std::string named = "the sound file 'sound.mp3' for 'Showcase Chime'";
    // A layer III header, then a run of layer II frame headers in the bytes (MPEG 1 at 44100 Hz,
    // 160 kbit/s: 522 bytes a frame), which libmpg123 takes for frames.
    std::vector<UInt8> layerTwoRun = AudioTest::Joined(loneHeader, std::vector<UInt8>(1800, 0));
    for (size_t at : {size_t(100), size_t(622), size_t(1144)})
    {
        const UInt8 header[4] = {0xFF, 0xFD, 0x90, 0xC0};
        std::copy(header, header + 4, layerTwoRun.begin() + std::ptrdiff_t(at));
    }
    // An ID3v2 tag whose size runs past the file: the library finds no frames after it, and the
    // clip is the bytes from the first frame on, as the player plays them, untrimmed: every frame
    // of sound whole, the encoder's silence with it.
    std::vector<UInt8> pastTheEnd = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    pastTheEnd = AudioTest::Joined(pastTheEnd, mp3);
    AudioClip measured(kCreateObjectDefault);
    std::string measureError;
    ASSERT_TRUE(SetMP3ClipData(measured, mp3, 0.0f, measureError)) << measureError;
    const float untrimmed = float(measured.GetPacketDescriptions().size() * 1152) / 44100.0f;
    std::vector<UInt8> junkFF(2000, 0x5A);
    junkFF[0] = 0xFF;
    junkFF[1] = 0xFB;
    const auto tagged = [&](UInt8 flags, const std::string& frames, bool footer) {
        std::vector<UInt8> file = {'I', 'D', '3', 4, 0, flags, 0, 0, 0, UInt8(frames.size())};
        file.insert(file.end(), frames.begin(), frames.end());
        if (footer)
            file.insert(file.end(), {'3', 'D', 'I', 4, 0, flags, 0, 0, 0, UInt8(frames.size())});
        return AudioTest::Joined(file, mp3);
    };
    const std::vector<UInt8> ogg = EncodeOggVorbis(AudioTest::SineSamples(440.0f, 0.5f, 22050, 0.5f, 1), 1, 22050, 0.4f);
    const std::vector<UInt8> opus = AudioTest::OggStreamOfPackets(0x0905, {std::string("OpusHead\1\1", 10), std::string("OpusTags", 8), "a packet"});
    const struct
    {
        const char* name;
        std::vector<UInt8> bytes;
        // The clip's length, or what the refusal says when negative.
        float length;
        std::string said;
        // The bytes in front of the sound: ID3v2 tags, and bytes of no frame.
        size_t tagBytes = 0;
    } cases[] = {
        {"mp3", mp3, 0.5f, ""},
        {"free-format mp3", freeMP3, 0.5f, ""},
        {"mono mp3 at 22050 Hz", monoMP3, 0.5f, ""},
        {"mp3 after a tag", tagged(0, std::string(20, 'T'), false), 0.5f, "", 30},
        {"mp3 after a tag with a footer", tagged(0x10, "TIT2", true), 0.5f, "", 24},
        // Bytes of no frame before the first, even one that looks like a frame's start, are no
        // part of the sound.
        {"mp3 after bytes of no frame", AudioTest::Joined(std::vector<UInt8>(2000, 0x5A), mp3), 0.5f, "", 2000},
        {"mp3 after bytes beginning FF FB", AudioTest::Joined(junkFF, mp3), 0.5f, "", 2000},
        {"mp3 after bytes and a tag", AudioTest::Joined(std::vector<UInt8>(100, 0x5A), tagged(0, std::string(20, 'T'), false)), 0.5f, "", 130},
        {"a tag alone", std::vector<UInt8>{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, -1.0f,
            named + ": the bytes after its ID3v2 tag hold no MP3 header"},
        {"garbage", std::vector<UInt8>(64, 0x5A), -1.0f, named + ": the bytes hold no MP3 header"},
        {"a lone frame header", loneHeader, -1.0f,
            named + " has no MP3 frame that plays: its first frame is cut to 4 of its " + std::to_string(frameBytes) + " bytes"},
        {"a reserved sample rate", reservedRate, -1.0f,
            named + " has no MP3 frame that plays: its first frame header gives the reserved sample rate"},
        {"a free-format header then zeros", freeThenZeros, -1.0f,
            named + " has no MP3 frame that plays: its first frame is free-format, and no frame follows it that gives its length"},
        {"layer I frames", layerOne, -1.0f, named + " has no MP3 frame that plays: its first frame header is of MPEG layer I, where layer III plays"},
        {"a layer III header, then layer II headers in its bytes", layerTwoRun, -1.0f,
            named + " has no MP3 frame that plays: none of its frames decodes"},
        {"mp3 after an ID3v2 tag whose size runs past the file", pastTheEnd, untrimmed, "", 10},
        {"an empty file", std::vector<UInt8>(), -1.0f, named + " is empty"},
        {"ogg then opus", AudioTest::Joined(ogg, opus), 0.5f,
            "AudioClip 'Showcase Chime' holds 2 chained Ogg streams, of which stream 2 is Opus, not Vorbis, so it is left out: it plays "
            "the 0.50 s it holds whole"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SampleTestSound sound;
        sound.file = "sound.mp3";
        sound.bytes = c.bytes;
        LogCapture log;
        std::string error;
        AudioClip* clip = NewTestSoundClip("Showcase Chime", sound, error);
        if (c.length < 0.0f)
        {
            EXPECT_EQ(clip, nullptr);
            EXPECT_EQ(error, c.said);
            continue;
        }
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_NEAR(clip->GetLength(), c.length, 1e-3f);
        if (clip->IsAppleNative())
        {
            std::string reason;
            EXPECT_TRUE(clip->CheckNativeData(reason)) << reason;
            // The sound after what is in front of it, whole: the info frame, then the frames.
            std::vector<UInt8> sound(clip->GetMagicCookie().begin(), clip->GetMagicCookie().end());
            sound.insert(sound.end(), clip->GetCompressedAudioData().begin(), clip->GetCompressedAudioData().end());
            ASSERT_EQ(sound.size() + c.tagBytes, c.bytes.size());
            EXPECT_TRUE(std::equal(sound.begin(), sound.end(), c.bytes.begin() + std::ptrdiff_t(c.tagBytes)));
        }
        EXPECT_EQ(log.Count(), c.said.empty() ? 0u : 1u) << testing::PrintToString(log.Messages());
        if (!c.said.empty() && log.Count() > 0)
        {
            EXPECT_EQ(log.Reports()[0].message, c.said);
        }
        DestroyObject(clip);
    }
}
