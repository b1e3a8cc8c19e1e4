// Flare assets on the recording backend: the image rectangles of every layout, indices past a
// layout's images taken to its last, and the elements' quads along the flare line with their
// sizes, turns and colours, all in one chunk and one draw.
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace CameraTest;

namespace flaretests
{
// One vertex as it lies in the dynamic chunk: position, packed colour, then texture coordinates.
// Draw copies raw bytes straight into an array of these, so the members must keep this order and
// these types.
struct FlareCorner
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
// 12 bytes of position, 4 of colour and 8 of u and v, with no padding between them. Any other size
// would put every corner after the first at the wrong offset in Draw's copy.
static_assert(sizeof(FlareCorner) == 24, "the chunk's layout");

class FlareTest : public RenderFixture
{
protected:
    // The setters take the values as given, even a layout of -1, so a test can build a flare that
    // only AwakeFromLoad will refuse.
    Flare* NewFlare(int layout, Texture* texture, const std::vector<Flare::FlareElement>& elements)
    {
        Flare* flare = Keep(static_cast<Flare*>(Object::Produce(ClassID(Flare))));
        flare->Reset();
        flare->SetTexture(texture);
        flare->SetTextureLayout(layout);
        flare->SetElements(elements);
        flare->SetUseFog(false);
        return flare;
    }

    // Draws the flare and reads back the chunk's corners.
    std::vector<FlareCorner> Draw(Flare& flare, const Vector3f& position, float intensity, const ColorRGBAf& light)
    {
        // As the flare manager leaves it: the built-in flare pass set.
        Halvo::Material* material = FlareManager::GetFlareMaterial();
        EXPECT_TRUE(material->SetPassWithShader(0, material->GetShader(), 0));
        // Forgets the calls made while setting the pass, so the count below covers Render alone.
        m_GL.Clear();
        flare.Render(position, intensity, light);
        std::vector<FlareCorner> corners;
        // Anything but exactly one draw gives an empty result. Callers therefore assert the corner
        // count before they index into it.
        if (m_GL.CountOf("glDrawElements") != 1)
            return corners;
        DynamicGLESVBO& chunks = static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO());
        const uint8_t* bytes = static_cast<const uint8_t*>(chunks.GetChannelPointer(kShaderChannelVertex));
        // The chunk is not asked how many vertices it holds: four for each element is assumed, in
        // element order, which is what lets Centre find an element by its index.
        corners.resize(flare.GetElements().size() * 4);
        if (!corners.empty())
            std::memcpy(corners.data(), bytes, corners.size() * sizeof(FlareCorner));
        return corners;
    }

    // The mean of a quad's four corners is its centre whatever its size or turn. The corners of
    // the element must exist, since nothing is checked here.
    static Vector3f Centre(const std::vector<FlareCorner>& corners, size_t element)
    {
        Vector3f sum(0, 0, 0);
        for (size_t i = 0; i < 4; ++i)
            sum += corners[element * 4 + i].position;
        return sum * 0.25f;
    }

    // Plain white, with the light colour and zoom off, so that a test switches on just what it is
    // about. m_Rotate and m_Fade stay as the element's constructor leaves them.
    static Flare::FlareElement Element(UInt32 image, float position, float size = 1.0f)
    {
        Flare::FlareElement element;
        element.m_ImageIndex = image;
        element.m_Position = position;
        element.m_Size = size;
        element.m_Color = ColorRGBAf(1, 1, 1, 1);
        element.m_UseLightColor = false;
        element.m_Zoom = false;
        return element;
    }
};
}

using namespace flaretests;

TEST_F(FlareTest, EachLayoutCutsItsImagesInsetByHalfATexel)
{
    Texture2D* texture = NewTexture(256);
    // Half a texel of the 256 wide texture, about 0.00195 in texture coordinates.
    const float h = 0.5f / 256.0f;
    const struct
    {
        int layout;
        // Unsigned, so the largest value in the table is also what a stored -1 would become. It
        // has to end at the last image, not wrap round to the first.
        UInt32 image;
        // The first corner and the one opposite, as fractions of the texture. In the 3 by 3 grid
        // of layout 4, image 5 is column 2 of row 1, hence 2/3 to 1 across and 1/3 to 2/3 down,
        // before the inset.
        float x0, y0, x1, y1;
    } cases[] = {
        {0, 0, h, h, 1 - h, 0.5f - h},
        {0, 1, h, 0.5f + h, 0.5f - h, 0.75f - h},
        {0, 4, 0.5f + h, 0.75f + h, 1 - h, 1 - h},
        // Past the layout's five images: its last.
        {0, 5, 0.5f + h, 0.75f + h, 1 - h, 1 - h},
        {0, 0xFFFFFFFFu, 0.5f + h, 0.75f + h, 1 - h, 1 - h},
        // The first three images of layout 1 keep their first corner where it is.
        {1, 0, 0, 0, 1 - h, 0.5f - h},
        {1, 2, 0, 0.75f, 0.5f - h, 1 - h},
        {1, 3, 0.5f + h, 0.5f + h, 0.75f - h, 0.625f - h},
        {1, 10, 0.75f + h, 0.875f + h, 1 - h, 1 - h},
        {1, 11, 0.75f + h, 0.875f + h, 1 - h, 1 - h},
        {2, 0, h, h, 1 - h, 1 - h},
        {2, 1, h, h, 1 - h, 1 - h},
        // The 2 by 2 grid: image 3 is the lower right cell.
        {3, 3, 0.5f + h, 0.5f + h, 1 - h, 1 - h},
        {3, 9, 0.5f + h, 0.5f + h, 1 - h, 1 - h},
        {4, 5, 2.0f / 3.0f + h, 1.0f / 3.0f + h, 1 - h, 2.0f / 3.0f - h},
    };
    for (const auto& c : cases)
    {
        // The element only fills the list; GetUVCoords is given the image index directly.
        Flare* flare = NewFlare(c.layout, texture, {Element(0, 0)});
        Vector2f first, second;
        flare->GetUVCoords(c.image, first, second);
        const std::string what = "layout " + std::to_string(c.layout) + " image " + std::to_string(c.image);
        EXPECT_NEAR(first.x, c.x0, 1e-6f) << what;
        EXPECT_NEAR(first.y, c.y0, 1e-6f) << what;
        EXPECT_NEAR(second.x, c.x1, 1e-6f) << what;
        EXPECT_NEAR(second.y, c.y1, 1e-6f) << what;
    }
    // Without a texture nothing is inset.
    Flare* bare = NewFlare(3, nullptr, {Element(0, 0)});
    Vector2f first, second;
    bare->GetUVCoords(0, first, second);
    EXPECT_EQ(first, Vector2f(0, 0));
    EXPECT_EQ(second, Vector2f(0.5f, 0.5f));
}

TEST_F(FlareTest, ElementsLieAlongTheLineFromTheLightThroughTheCentreInOneDraw)
{
    // An element's place scales the light's x and y by 1 minus its position and keeps the depth.
    // For the light at (2, 1), position 0 gives (2, 1), 1 gives (0, 0) and 2 gives (-2, -1).
    Flare* flare = NewFlare(0, NewTexture(256), {Element(0, 0.0f), Element(1, 1.0f), Element(2, 2.0f)});
    const Vector3f light(2.0f, 1.0f, -10.0f);
    const std::vector<FlareCorner> corners = Draw(*flare, light, 1.0f, ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(corners.size(), 12u);
    EXPECT_EQ(m_GL.CountOf("glDrawElements"), 1);
    ExpectNear(Centre(corners, 0), light, 1e-5f, "on the light");
    ExpectNear(Centre(corners, 1), Vector3f(0, 0, -10), 1e-5f, "at the centre");
    ExpectNear(Centre(corners, 2), Vector3f(-2, -1, -10), 1e-5f, "mirrored");
    // Half-side 0.01 x depth x size: the same size on screen at any distance.
    EXPECT_NEAR(std::fabs(corners[0].position.x - corners[2].position.x), 2 * 0.1f, 1e-5f);
    // Texture rows are flipped: vertex 0 takes the first corner's row.
    const float h = 0.5f / 256.0f;
    // Image 0 spans h to 1 - h across and h to 0.5 - h down. Vertex 0 has the second corner's u
    // and the first corner's row, flipped to 1 - h; vertex 2 has the opposite pair, its row 0.5 -
    // h flipped to 0.5 + h.
    EXPECT_NEAR(corners[0].u, 1 - h, 1e-6f);
    EXPECT_NEAR(corners[0].v, 1 - h, 1e-6f);
    EXPECT_NEAR(corners[2].u, h, 1e-6f);
    EXPECT_NEAR(corners[2].v, 0.5f + h, 1e-6f);
}

TEST_F(FlareTest, TurnedElementsPointAlongTheLineAndRightForALightAtTheCentre)
{
    Flare::FlareElement turned = Element(0, 0.0f);
    turned.m_Rotate = true;
    Flare* flare = NewFlare(2, nullptr, {turned});
    const struct
    {
        Vector3f light;
        // The unit vector from the view's centre to the light. A light exactly at the centre has
        // no such direction, and the first case fixes the answer as right.
        Vector2f direction;
    } cases[] = {
        {Vector3f(0, 0, -10), Vector2f(1, 0)},
        {Vector3f(0, 3, -10), Vector2f(0, 1)},
        {Vector3f(-4, 0, -10), Vector2f(-1, 0)},
    };
    for (const auto& c : cases)
    {
        const std::vector<FlareCorner> corners = Draw(*flare, c.light, 1.0f, ColorRGBAf(1, 1, 1, 1));
        ASSERT_EQ(corners.size(), 4u);
        // s = 0.01 x -10: the diagonal from vertex 0 to 2 runs along the line, 1.4 s each way.
        const float s = -0.1f;
        // As s is negative, vertex 0 is the outer end: for the light at (0, 3) it lies at y 3.14
        // and vertex 2 at 2.86. The tolerance is tight enough to tell the factor 1.4 from the
        // square root of two.
        ExpectNear(corners[0].position, Vector3f(c.light.x - 1.4f * s * c.direction.x, c.light.y - 1.4f * s * c.direction.y, -10), 1e-5f,
            "vertex 0");
        ExpectNear(corners[2].position, Vector3f(c.light.x + 1.4f * s * c.direction.x, c.light.y + 1.4f * s * c.direction.y, -10), 1e-5f,
            "vertex 2");
    }
}

TEST_F(FlareTest, ColoursTakeTheLightColourOrTheIntensityByTheirSwitches)
{
    const struct
    {
        bool useLightColor;
        bool fade;
        // With element colour (1, 0.5, 0.25, 1), light (1, 0.5, 0, 1) and intensity 0.5, green
        // comes to 0.5 x 0.5 = 0.25, or 64, without the light colour. With it, green is again
        // 0.25, and fading halves that to 0.125, or 32. Alpha is scaled by the intensity too.
        ColorRGBA32 expected;
    } cases[] = {
        // Without the light colour the fade switch changes nothing: the intensity always applies.
        {false, false, ColorRGBA32(128, 64, 32, 128)},
        {false, true, ColorRGBA32(128, 64, 32, 128)},
        {true, false, ColorRGBA32(255, 64, 0, 255)},
        {true, true, ColorRGBA32(128, 32, 0, 128)},
    };
    for (const auto& c : cases)
    {
        Flare::FlareElement element = Element(0, 0.0f);
        element.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        element.m_UseLightColor = c.useLightColor;
        element.m_Fade = c.fade;
        Flare* flare = NewFlare(2, nullptr, {element});
        const std::vector<FlareCorner> corners = Draw(*flare, Vector3f(1, 1, -10), 0.5f, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
        ASSERT_EQ(corners.size(), 4u);
        EXPECT_EQ(corners[0].color, c.expected) << c.useLightColor << c.fade;
    }
}

TEST_F(FlareTest, ZoomedElementsGrowWithTheIntensity)
{
    Flare::FlareElement zoomed = Element(0, 0.0f, 2.0f);
    zoomed.m_Zoom = true;
    Flare* flare = NewFlare(2, nullptr, {zoomed});
    const std::vector<FlareCorner> corners = Draw(*flare, Vector3f(0, 0, -10), 0.5f, ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(corners.size(), 4u);
    // Twice the half-side 0.5 x 0.01 x 10 x 2, which is 0.2. Without the zoom the same element
    // would be 0.4 wide.
    EXPECT_NEAR(std::fabs(corners[0].position.x - corners[2].position.x), 2 * 0.5f * 0.01f * 10.0f * 2.0f, 1e-5f);
}

TEST_F(FlareTest, StoredFlaresItCannotDrawAreReportedOnceAndDrawNothing)
{
    Flare::FlareElement huge = Element(0, 0.0f, std::numeric_limits<float>::infinity());
    Flare::FlareElement dark = Element(0, 0.0f);
    dark.m_Color.g = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        int layout;
        std::vector<Flare::FlareElement> elements;
        // Only a part of the message need match. The index in it matters: "Dark" has a good
        // element 0, so the report must name element 1. "Crowded" is one element over the limit.
        const char* message;
    } cases[] = {
        {"Negative", -1, {Element(0, 0)}, "Flare 'Negative' has texture layout -1, which is not one"},
        {"Huge", 2, {huge}, "Flare 'Huge' has element 0 with a place, size or colour that is not a finite number"},
        {"Dark", 2, {Element(0, 0), dark}, "Flare 'Dark' has element 1 with a place, size or colour"},
        {"Crowded", 2, std::vector<Flare::FlareElement>(Flare::kMaxElements + 1, Element(0, 0)), "Flare 'Crowded' has 16384 elements"},
    };
    for (const auto& c : cases)
    {
        Flare* flare = NewFlare(c.layout, nullptr, c.elements);
        // Named before loading, because the message quotes the name.
        flare->SetName(c.name);
        // Starts after the flare is built and ends with each pass of the loop, so the count is
        // that of one flare's load.
        LogCapture log;
        flare->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Count(), 1u) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << testing::PrintToString(log.Messages());
        EXPECT_FALSE(flare->IsDrawable());
        m_GL.Clear();
        flare->Render(Vector3f(0, 0, -10), 1.0f, ColorRGBAf(1, 1, 1, 1));
        // No call of any kind may be recorded, not merely no draw: Render has to give up before it
        // touches the device.
        EXPECT_EQ(m_GL.Count(), 0u) << c.name;
    }
}
