/*
 * Checks GUI styles from plain arithmetic up to drawn vertices: rectangle offsets, the choice of
 * the state shown, sizes and placement of content, the clip texture with its matrix, and the
 * drawing itself. Much of what is tested is static and outlives a test, so the fixtures set it up
 * and put it back. Layout tests need only a font with known widths. Clip tests install a property
 * sheet of their own to read what is published, and drawing tests add to that a recording device
 * whose last vertices they read back.
 */
#include "Runtime/GUI/GUIStyle.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// What the style drawing keeps for the whole run goes when the program's tests are done.
class GUIObjectsEnvironment : public testing::Environment
{
public:
    void TearDown() override { GUIStyle::CleanupGUIObjects(); }
};

// Registered while statics are initialised, so before the tests run. The test framework takes
// ownership of the object and deletes it; the pointer kept here must not be deleted.
testing::Environment* const gGUIObjectsEnvironment = testing::AddGlobalTestEnvironment(new GUIObjectsEnvironment);

// GUI-wide colours and flag back to their start values after each test.
class GUIStyleTest : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }
    void TearDown() override
    {
        // These values are static, so one left changed would reach the next test. The test of the
        // GUI-wide values expects these same start values before it sets its own.
        GUIStyle::SetEnabled(true);
        GUIStyle::SetColor(ColorRGBAf(1, 1, 1, 1));
        GUIStyle::SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
        GUIStyle::SetContentColor(ColorRGBAf(1, 1, 1, 1));
        // Every texture from NewTexture is destroyed here, so a test must not destroy one itself.
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
    }

    // Without a width the texture is left without pixels, which is enough where only a live object
    // of the right class is needed. The height is then ignored.
    Texture2D* NewTexture(int width = 0, int height = 0)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        m_Textures.push_back(texture);
        if (width > 0)
        {
            texture->Reset();
            // A fatal assertion cannot be used in a function that returns a value, so a failure
            // here is recorded and the test goes on.
            EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatAlpha8, false, 1));
        }
        return texture;
    }

    std::vector<Texture2D*> m_Textures;
};

TEST_F(GUIStyleTest, RectOffsetsAddAndRemoveOnEverySide)
{
    // The order is left, right, top, bottom. Removing moves x from 10 to 11 and y from 20 to 23,
    // and takes 1 + 2 from the width and 3 + 4 from the height, giving 97 by 43. Adding does the
    // reverse.
    const RectOffset offset(1, 2, 3, 4);
    const Rectf r(10, 20, 100, 50);
    EXPECT_EQ(offset.Remove(r), Rectf(11, 23, 97, 43));
    EXPECT_EQ(offset.Add(r), Rectf(9, 17, 103, 57));
    EXPECT_EQ(offset.Add(offset.Remove(r)), r);
    // Offsets larger than the rectangle leave a negative size, which draws and hits nothing.
    EXPECT_EQ(RectOffset(80, 80, 0, 0).Remove(r).width, -60.0f);

    GUIStyle style;
    // A new style starts with opaque black text and no background in every state; later tests rely
    // on this when they set only the states they need.
    for (int i = 0; i < GUIStyle::kStateCount; i++)
    {
        EXPECT_EQ(style.m_States[i].textColor, ColorRGBAf(0, 0, 0, 1));
        EXPECT_EQ(style.m_States[i].background.GetInstanceID(), 0);
    }
    // A fixed size of 0 means not fixed: with only the width set, the height stays 50. Position is
    // never changed, only the size.
    style.m_FixedWidth = 40;
    EXPECT_EQ(style.ClampRect(r), Rectf(10, 20, 40, 50));
    style.m_FixedHeight = 12;
    EXPECT_EQ(style.ClampRect(r), Rectf(10, 20, 40, 12));
}

TEST_F(GUIStyleTest, AlignmentsPlaceContentByFractionsAndUnknownOnesAtTheTopLeft)
{
    // The index runs through rows of three: the column gives x and the row gives y, each in
    // halves. Alignment 5 is column 2 of row 1, so (1, 0.5).
    const Vector2f expected[] = {Vector2f(0, 0), Vector2f(0.5f, 0), Vector2f(1, 0), Vector2f(0, 0.5f), Vector2f(0.5f, 0.5f),
        Vector2f(1, 0.5f), Vector2f(0, 1), Vector2f(0.5f, 1), Vector2f(1, 1)};
    for (int alignment = 0; alignment < 9; alignment++)
        EXPECT_EQ(GetGUIAlignmentFractions(alignment), expected[alignment]) << alignment;
    // Both neighbours of the valid range 0 to 8 and values far outside it, since a number read
    // from stored data need not be a valid alignment.
    for (int alignment : {-1, 9, 12, 1 << 30, -(1 << 30)})
        EXPECT_EQ(GetGUIAlignmentFractions(alignment), Vector2f(0, 0)) << alignment;
}

TEST_F(GUIStyleTest, TheStateShownIsOneWithABackground)
{
    // Which states of the style have a background: bit i for state i.
    struct Case
    {
        const char* what;
        unsigned backgrounds;
        bool hover, active, on, focus, enabled;
        int expected;
    };
    const unsigned all = 0xff;
    // The rules the table fixes: pressing counts only while hovered and wins over focus; disabling
    // drops hover, press and focus but keeps "on". A state without a background gives way step by
    // step: focused to hover, even with the mouse elsewhere, on-hover to on-normal, and on-normal
    // to normal. Normal is the end of the line and is returned even without a background.
    const Case cases[] = {
        {"plain", all, false, false, false, false, true, GUIStyle::kNormal},
        {"hovered", all, true, false, false, false, true, GUIStyle::kHover},
        {"hovered without a hover background", all & ~(1u << GUIStyle::kHover), true, false, false, false, true, GUIStyle::kNormal},
        {"pressed", all, true, true, false, false, true, GUIStyle::kActive},
        {"active but not hovered", all, false, true, false, false, true, GUIStyle::kNormal},
        {"focused", all, false, false, false, true, true, GUIStyle::kFocused},
        {"focused without a focus background shows hover", all & ~(1u << GUIStyle::kFocused), false, false, false, true, true,
            GUIStyle::kHover},
        {"focused and pressed", all, true, true, false, true, true, GUIStyle::kActive},
        {"disabled and hovered", all, true, true, false, true, false, GUIStyle::kNormal},
        {"nothing but normal", 1u << GUIStyle::kNormal, true, true, false, true, true, GUIStyle::kNormal},
        {"no backgrounds at all", 0, true, false, false, false, true, GUIStyle::kNormal},
        {"on", all, false, false, true, false, true, GUIStyle::kOnNormal},
        {"on and hovered", all, true, false, true, false, true, GUIStyle::kOnHover},
        {"on and pressed", all, true, true, true, false, true, GUIStyle::kOnActive},
        {"on and focused", all, false, false, true, true, true, GUIStyle::kOnFocused},
        {"on, disabled", all, true, true, true, false, false, GUIStyle::kOnNormal},
        {"on without an on-normal background", all & ~(1u << GUIStyle::kOnNormal), false, false, true, false, true, GUIStyle::kNormal},
        {"on and hovered without an on-hover background", all & ~(1u << GUIStyle::kOnHover), true, false, true, false, true,
            GUIStyle::kOnNormal},
    };
    // One texture serves all states, because only the presence of a background matters to the
    // choice.
    Texture2D* texture = NewTexture();
    for (const Case& c : cases)
    {
        GUIStyle style;
        for (int i = 0; i < GUIStyle::kStateCount; i++)
        {
            if (c.backgrounds & (1u << i))
                style.m_States[i].background = texture;
            style.m_States[i].textColor = ColorRGBAf(float(i), 0, 0, 1);
        }
        // The enabled flag is GUI-wide and no argument of the lookup, so it has to be set before
        // the state is asked for.
        GUIStyle::SetEnabled(c.enabled);
        const GUIStyleState& state = style.GetGuiStyleState(c.hover, c.active, c.on, c.focus);
        // The lookup returns a reference into the style, so comparing addresses tells exactly
        // which state was picked; a returned copy would fail even with equal contents.
        EXPECT_EQ(&state, &style.m_States[c.expected]) << c.what;
    }
}

TEST_F(GUIStyleTest, ABackgroundThatIsNoTextureCountsAsNone)
{
    GUIStyle style;
    Texture2D* texture = NewTexture();
    // Normal has a real texture, so it is the state to fall back to when the hover background
    // turns out not to count.
    style.m_States[GUIStyle::kNormal].background = texture;
    // A stored skin may name a destroyed texture or an object of another class.
    style.m_States[GUIStyle::kHover].background = PPtr<Texture2D>::FromInstanceID(texture->GetInstanceID() + 1000);
    EXPECT_EQ(&style.GetGuiStyleState(true, false, false, false), &style.m_States[GUIStyle::kNormal]);
    // This object is alive but of another class, so checking that the ID names some object is not
    // enough; its class has to be checked too.
    Object* other = Object::Produce(ClassID(GameObject));
    style.m_States[GUIStyle::kHover].background = PPtr<Texture2D>::FromInstanceID(other->GetInstanceID());
    EXPECT_EQ(&style.GetGuiStyleState(true, false, false, false), &style.m_States[GUIStyle::kNormal]);
    // It did not come from NewTexture, so the fixture does not know of it and the test destroys
    // it.
    DestroyObject(other);
}

TEST_F(GUIStyleTest, TheGUIWideColoursAndEnabledFlagAreKept)
{
    EXPECT_TRUE(GUIStyle::GetEnabled());
    EXPECT_EQ(GUIStyle::GetColor(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(GUIStyle::GetBackgroundColor(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(GUIStyle::GetContentColor(), ColorRGBAf(1, 1, 1, 1));
    // Each colour lowers a different channel, so a setter or getter that touched the wrong colour
    // would show up in the checks below.
    GUIStyle::SetEnabled(false);
    GUIStyle::SetColor(ColorRGBAf(0.5f, 1, 1, 1));
    GUIStyle::SetBackgroundColor(ColorRGBAf(1, 0.5f, 1, 1));
    GUIStyle::SetContentColor(ColorRGBAf(1, 1, 0.5f, 1));
    EXPECT_FALSE(GUIStyle::GetEnabled());
    EXPECT_EQ(GUIStyle::GetColor(), ColorRGBAf(0.5f, 1, 1, 1));
    EXPECT_EQ(GUIStyle::GetBackgroundColor(), ColorRGBAf(1, 0.5f, 1, 1));
    EXPECT_EQ(GUIStyle::GetContentColor(), ColorRGBAf(1, 1, 0.5f, 1));
}

TEST_F(GUIStyleTest, TheTwoClipShadersParseIntoABlendedSubShaderAndAThreePassOne)
{
    // The graphics capabilities are filled in before the first shader is made, the same order the
    // clip texture fixture keeps.
    gGraphicsCaps.InitGLES();
    // Started once, as the first shader made starts it.
    Shader::GetDefault();
    for (Halvo::Material* material : {GUIStyle::GetGUIMaterial(), GUIStyle::GetGUITextMaterial()})
    {
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->GetShader(), nullptr);
        // Made inside the loop so that each shader is judged by its own messages alone.
        LogCapture log;
        // The parser hands over ownership, so the result is held in a unique_ptr. The source text
        // is taken from the material's shader, which tests what is really used for drawing.
        std::unique_ptr<Varnix::IntShader> shader(Varnix::ParseShaderWithoutLink(material->GetShader()->GetScript().c_str()));
        ASSERT_NE(shader, nullptr) << (log.Count() ? log.Messages()[0] : "");
        EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Messages()[0] : "");
        // Both shaders carry the same name and the same layout of passes, so the name alone does
        // not tell them apart.
        EXPECT_EQ(shader->GetName(), "__GUI_SHADER_TEXTURECLIP");
        ASSERT_EQ(shader->GetSubShaderCount(), 2);
        EXPECT_EQ(shader->GetSubShader(0).GetPassCount(), 1);
        EXPECT_EQ(shader->GetSubShader(1).GetPassCount(), 3);
    }
}

// The clip texture needs a device; the shared sheet is the test's own.
class GUIClipTextureTest : public GlobalRecordingDeviceTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the steps after it, making the default shader among them,
        // may need the device.
        GlobalRecordingDeviceTest::SetUp();
        EnsureEngineClassesRegistered();
        // The shader language installs its own shared sheet when it starts: started first, so
        // that the one put back is the one it made.
        gGraphicsCaps.InitGLES();
        Shader::GetDefault();
        m_Saved = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
        // From here on the GUI code publishes into a sheet owned by the test, which starts empty
        // and can be read back.
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetShared, &m_Shared);
    }
    void TearDown() override
    {
        // The sheet is a member and dies with the fixture, so the saved one must be back in place
        // first; otherwise the global pointer would outlive what it points to.
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetShared, m_Saved);
        GlobalRecordingDeviceTest::TearDown();
    }

    Varnix::GlobalPropertySheet m_Shared;
    Varnix::GlobalPropertySheet* m_Saved = nullptr;
};

TEST_F(GUIClipTextureTest, TheClipTextureIsOpaqueInsideItsRingAndPointFiltered)
{
    // Made on the first call and shared after that: the second call has to return the same object.
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GetGUIClipTexture(), texture);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 4);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetHideFlags(), 13);
    // One byte per texel, row after row: texel (1, 2) is at index 9. The four middle texels are
    // 255 and the twelve around them 0.
    const UInt8* texels = texture->GetRawImageData();
    ASSERT_NE(texels, nullptr);
    for (int y = 0; y < 4; y++)
    {
        for (int x = 0; x < 4; x++)
        {
            const bool inside = x > 0 && x < 3 && y > 0 && y < 3;
            EXPECT_EQ(texels[y * 4 + x], inside ? 255 : 0) << x << ", " << y;
        }
    }
    // Nearest filtering keeps the edge of the clip hard instead of blending it into the ring.
    // Clamping repeats the transparent border for coordinates outside 0 to 1, so content far from
    // the clip rectangle is hidden too.
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterNearest);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, kTexWrapClamp);
}

TEST_F(GUIClipTextureTest, TheClipRectangleMapsToTheTexturesInnerHalfAndOneOfNoAreaHidesAll)
{
    struct Case
    {
        Rectf rect;
        bool shows;
    };
    // A rectangle shows something only if both width and height are above zero. Negative sizes and
    // a NaN width count as no area, while a negative position is fine.
    const Case cases[] = {
        {Rectf(10, 20, 100, 50), true}, {Rectf(-5, -5, 1, 1), true}, {Rectf(10, 20, 0, 50), false},
        {Rectf(10, 20, 100, 0), false}, {Rectf(10, 20, -3, 50), false}, {Rectf(10, 20, NAN, 50), false},
    };
    const Varnix::FastPropertyName name("_GUIClipTextureMatrix");
    for (const Case& c : cases)
    {
        GUIStyle::SetGUIClipRect(c.rect);
        // Compared byte by byte because a NaN is unequal to itself, so an ordinary comparison
        // would fail for the last case.
        EXPECT_EQ(std::memcmp(&GUIStyle::GetGUIClipRect(), &c.rect, sizeof(Rectf)), 0);
        const Matrix4x4f* m = m_Shared.GetMatrix(name);
        ASSERT_NE(m, nullptr);
        // Scaling by the inverse of a zero or NaN width would put infinities or NaNs into the
        // matrix; every entry has to stay finite.
        for (float value : m->m_Data)
            ASSERT_TRUE(std::isfinite(value)) << c.rect.width;
        // Texture coordinates come from eye-space positions, z ignored, w set to 1.
        EXPECT_EQ(m->Get(2, 2), 0.0f);
        EXPECT_EQ(m->Get(2, 3), 1.0f);
        const Vector3f low = m->MultiplyPoint3(Vector3f(c.rect.x, c.rect.y, 0));
        if (c.shows)
        {
            // The inner texels 1 and 2 of 4 cover 0.25 to 0.75. For x from 10 to 110 the scale is
            // 0.5 / 100 = 0.005 and the offset 0.2, so 10 gives 0.25 and 110 gives 0.75. For y
            // from 20 to 70 the scale is 0.01 and the offset 0.05.
            const Vector3f high = m->MultiplyPoint3(Vector3f(c.rect.GetXMax(), c.rect.GetYMax(), 0));
            EXPECT_FLOAT_EQ(low.x, 0.25f);
            EXPECT_FLOAT_EQ(low.y, 0.25f);
            EXPECT_FLOAT_EQ(high.x, 0.75f);
            EXPECT_FLOAT_EQ(high.y, 0.75f);
        }
        else
        {
            // Everything falls on the transparent corner texel.
            EXPECT_EQ(low.x, 0.0f);
            EXPECT_EQ(low.y, 0.0f);
        }
    }

    // The texture is published with its coordinate generation and matrix name.
    GetGUIClipTexture();
    // The sheet is new in each test while the clip texture may date from an earlier one, so the
    // entry has to reach the sheet in force now and not only the first one.
    const Varnix::TexEnv* env = m_Shared.GetTexEnv(Varnix::FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexGen(), kTexGenEyeLinear);
    EXPECT_EQ(env->GetMatrixName(), name);
}

// Text measured with the layout tests' font: 'a' 10 pixels, ' ' 5, 'W' 30, 16 pixels a line,
// line spacing 16.4; padding 2, 3 left and right, 4, 5 top and bottom.
class GUIStyleTextTest : public GUIStyleTest
{
protected:
    void SetUp() override
    {
        GUIStyleTest::SetUp();
        m_Font = FontTest::NewLayoutFont("Layout");
        m_Style.m_Font = m_Font;
        m_Style.m_Padding = RectOffset(2, 3, 4, 5);
        m_Style.m_ImagePosition = GUIStyle::kTextOnly;
        // The clip rectangle is static and enters into placement, so each test starts from one far
        // larger than anything it lays out. A test may then narrow it without putting it back.
        GUIStyle::SetGUIClipRect(Rectf(-1000, -1000, 5000, 5000));
    }
    void TearDown() override
    {
        // Flushed while the font is still alive, so that no text mesh kept for reuse goes on
        // referring to a destroyed font.
        TextMeshGenerator2::Flush();
        DestroyObject(m_Font);
        GUIStyleTest::TearDown();
    }

    Font* m_Font = nullptr;
    GUIStyle m_Style;
};

TEST_F(GUIStyleTextTest, SizesAddPaddingToTheTextAndImageByWhereTheImageGoes)
{
    Texture2D* image = NewTexture(20, 8);
    struct Case
    {
        const char* what;
        const char* text;
        bool withImage;
        int imagePosition;
        float fixedWidth, fixedHeight;
        Vector2f size;
    };
    // Padding adds 5 to the width and 9 to the height. Empty text takes the line spacing 16.4 as
    // its height, while real text takes the 16 pixels of its line. Beside each other, widths add
    // and the greater height counts; above each other, heights add and the greater width counts. A
    // fixed size replaces the whole result, padding included, and an unknown image position leaves
    // the padding alone.
    const Case cases[] = {
        {"empty text: one line", "", false, GUIStyle::kTextOnly, 0, 0, Vector2f(5, 16.4f + 9)},
        {"empty text beside no image", "", false, GUIStyle::kImageLeft, 0, 0, Vector2f(5, 16.4f + 9)},
        {"text", "aaa", false, GUIStyle::kTextOnly, 0, 0, Vector2f(35, 25)},
        {"fixed width", "aaa", false, GUIStyle::kTextOnly, 40, 0, Vector2f(40, 25)},
        {"fixed size", "aaa", false, GUIStyle::kTextOnly, 40, 12, Vector2f(40, 12)},
        {"image left", "a", true, GUIStyle::kImageLeft, 0, 0, Vector2f(10 + 20 + 5, 16 + 9)},
        {"image above", "a", true, GUIStyle::kImageAbove, 0, 0, Vector2f(20 + 5, 16 + 8 + 9)},
        {"image only", "a", true, GUIStyle::kImageOnly, 0, 0, Vector2f(20 + 5, 8 + 9)},
        {"text only with an image", "a", true, GUIStyle::kTextOnly, 0, 0, Vector2f(10 + 5, 16 + 9)},
        {"an unknown image position", "a", true, 7, 0, 0, Vector2f(5, 9)},
        {"a negative image position", "a", true, -3, 0, 0, Vector2f(5, 9)},
    };
    for (const Case& c : cases)
    {
        m_Style.m_ImagePosition = c.imagePosition;
        m_Style.m_FixedWidth = c.fixedWidth;
        m_Style.m_FixedHeight = c.fixedHeight;
        const Vector2f size = m_Style.CalcSize(FontTest::Text(c.text), c.withImage ? image : nullptr);
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.what;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.what;
    }
    // The line height is the font's spacing, with no padding and no influence from the fixed size
    // or image position.
    EXPECT_FLOAT_EQ(m_Style.GetLineHeight(), 16.4f);
}

TEST_F(GUIStyleTextTest, HeightsForAWidthAndTheNarrowestAWrappingTextClaims)
{
    const FontTest::Text text("aaa aaa");
    // The width given includes the padding, so 40 pixels are left for a text of 30 + 5 + 30 = 65.
    // Without word wrap it overflows and stays on one line.
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(text, nullptr, 45), 16 + 9);
    m_Style.m_WordWrap = true;
    // The content is 40 wide: the second word goes to a second line.
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(text, nullptr, 45), 32 + 9);
    // With 195 pixels for the content the 65 wide text fits, so wrapping being on changes nothing.
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(text, nullptr, 200), 16 + 9);
    Texture2D* image = NewTexture(20, 8);
    m_Style.m_ImagePosition = GUIStyle::kImageAbove;
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(text, image, 200), 16 + 8 + 9);
    // A fixed height is returned as it is, without adding padding or looking at the content.
    m_Style.m_FixedHeight = 13;
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(text, image, 200), 13);
    // Back to 0, so the width cases below run without a fixed height.
    m_Style.m_FixedHeight = 0;

    struct Case
    {
        const char* what;
        bool wrap;
        int imagePosition;
        int imageWidth;
        float fixedWidth;
        float low, high;
    };
    // The text is 65 wide. Wrapping lowers its minimum to 32 and leaves the maximum alone. An
    // image to the left adds its width to both; one above only sets a floor, so 80 lifts both ends
    // to 80 while 20 changes neither. The padding of 5 comes on top, and a fixed width replaces
    // both ends.
    const Case cases[] = {
        {"no wrapping", false, GUIStyle::kTextOnly, 0, 0, 65 + 5, 65 + 5},
        {"wrapping caps the minimum", true, GUIStyle::kTextOnly, 0, 0, 32 + 5, 65 + 5},
        {"image left", true, GUIStyle::kImageLeft, 20, 0, 32 + 20 + 5, 65 + 20 + 5},
        {"wide image above", true, GUIStyle::kImageAbove, 80, 0, 80 + 5, 80 + 5},
        {"narrow image above", true, GUIStyle::kImageAbove, 20, 0, 32 + 5, 65 + 5},
        {"image only", true, GUIStyle::kImageOnly, 20, 0, 20 + 5, 20 + 5},
        {"text only", true, GUIStyle::kTextOnly, 20, 0, 32 + 5, 65 + 5},
        {"fixed width", true, GUIStyle::kImageLeft, 20, 40, 40, 40},
    };
    for (const Case& c : cases)
    {
        m_Style.m_WordWrap = c.wrap;
        m_Style.m_ImagePosition = c.imagePosition;
        m_Style.m_FixedWidth = c.fixedWidth;
        // No expected width is negative, so an output the call failed to write would be noticed.
        float low = -1, high = -1;
        m_Style.CalcMinMaxWidth(text, c.imageWidth > 0 ? NewTexture(c.imageWidth, 4) : nullptr, &low, &high);
        EXPECT_FLOAT_EQ(low, c.low) << c.what;
        EXPECT_FLOAT_EQ(high, c.high) << c.what;
    }
}

TEST_F(GUIStyleTextTest, ContentIsPlacedOnWholePixelsWithTheTextOnePixelLeft)
{
    Texture2D* small = NewTexture(20, 8);
    Texture2D* large = NewTexture(200, 100);
    Texture2D* tiny = NewTexture(8, 8);
    // Every case draws into (10, 20, 100, 50): the content area is (12, 24, 95, 41).
    struct Case
    {
        const char* what;
        const char* text;
        Texture2D* image;
        int imagePosition;
        int alignment;
        Vector2f contentOffset;
        Rectf textRect;
        Rectf imageRect;
    };
    // Middle centre: x is 12 + (95 - 10) / 2 = 54.5, rounded to 55 and moved one left to 54; y is
    // 24 + (41 - 16) / 2 = 36.5, rounded to 37. The 200 by 100 image is scaled by the smaller of
    // 95 / 200 and 41 / 100, giving 82 by 41. A text rectangle starting at x = -1 stands for no
    // text, being an empty one moved left like the rest.
    const Case cases[] = {
        {"upper left", "a", nullptr, GUIStyle::kTextOnly, 0, Vector2f(0, 0), Rectf(11, 24, 10, 16), Rectf()},
        {"content offset", "a", nullptr, GUIStyle::kTextOnly, 0, Vector2f(3, -2), Rectf(14, 22, 10, 16), Rectf()},
        {"middle centre rounds halves away from zero", "a", nullptr, GUIStyle::kTextOnly, 4, Vector2f(0, 0), Rectf(54, 37, 10, 16),
            Rectf()},
        {"lower right", "a", nullptr, GUIStyle::kTextOnly, 8, Vector2f(0, 0), Rectf(96, 49, 10, 16), Rectf()},
        {"an alignment out of range is upper left", "a", nullptr, GUIStyle::kTextOnly, 99, Vector2f(0, 0), Rectf(11, 24, 10, 16),
            Rectf()},
        {"image left of the text", "a", small, GUIStyle::kImageLeft, 0, Vector2f(0, 0), Rectf(32, 24, 10, 16), Rectf(12, 28, 20, 8)},
        {"image above the text", "a", small, GUIStyle::kImageAbove, 0, Vector2f(0, 0), Rectf(16, 32, 10, 16), Rectf(12, 24, 20, 8)},
        {"a large image shrinks to fit", "", large, GUIStyle::kImageOnly, 0, Vector2f(0, 0), Rectf(-1, 0, 0, 0), Rectf(12, 24, 82, 41)},
        {"a small image never grows", "", tiny, GUIStyle::kImageOnly, 4, Vector2f(0, 0), Rectf(-1, 0, 0, 0), Rectf(56, 41, 8, 8)},
        // Beside the image the text is centred on it and not rounded.
        {"a large image beside text keeps room for it", "a", large, GUIStyle::kImageLeft, 0, Vector2f(0, 0), Rectf(94, 36.5f, 10, 16),
            Rectf(12, 24, 82, 41)},
        {"no image: nothing beside the text", "a", nullptr, GUIStyle::kImageLeft, 0, Vector2f(0, 0), Rectf(12, 24, 10, 16),
            Rectf(12, 32, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // These three are set anew in every case, so no case depends on the one before it.
        m_Style.m_ImagePosition = c.imagePosition;
        m_Style.m_Alignment = c.alignment;
        m_Style.m_ContentOffset = c.contentOffset;
        const GUIStyle::ContentPlacement placement = m_Style.CalcContentPlacement(Rectf(10, 20, 100, 50), FontTest::Text(c.text), c.image);
        EXPECT_EQ(placement.textRect.x, c.textRect.x) << c.what;
        EXPECT_EQ(placement.textRect.y, c.textRect.y) << c.what;
        EXPECT_EQ(placement.textRect.width, c.textRect.width) << c.what;
        EXPECT_EQ(placement.imageRect, c.imageRect) << c.what;
        EXPECT_FALSE(placement.clips) << c.what;
    }
}

TEST_F(GUIStyleTextTest, ClippingNarrowsTheClipOnlyForContentThatOverflows)
{
    m_Style.m_Clipping = 1;
    m_Style.m_ContentOffset = Vector2f(1, 2);
    const Rectf rect(10, 20, 100, 50);
    // "WW" is 60 wide and fits the 95 pixels of content; "WWWW" is 120 and does not. Only the
    // second asks for a clip, though clipping is on for both.
    EXPECT_FALSE(m_Style.CalcContentPlacement(rect, FontTest::Text("WW"), nullptr).clips);
    const GUIStyle::ContentPlacement wide = m_Style.CalcContentPlacement(rect, FontTest::Text("WWWW"), nullptr);
    EXPECT_TRUE(wide.clips);
    // The clip is the content area (12, 24, 95, 41) moved along by the content offset (1, 2).
    EXPECT_EQ(wide.clipRect, Rectf(13, 26, 95, 41));
    // Cut to the clip already in force.
    GUIStyle::SetGUIClipRect(Rectf(0, 0, 50, 30));
    // The content clip runs from (13, 26) to (108, 67) and the one in force ends at (50, 30), so
    // 37 by 4 pixels are left.
    EXPECT_EQ(m_Style.CalcContentPlacement(rect, FontTest::Text("WWWW"), nullptr).clipRect, Rectf(13, 26, 37, 4));
    // With clipping off, text that overflows is no reason to clip.
    m_Style.m_Clipping = 0;
    EXPECT_FALSE(m_Style.CalcContentPlacement(rect, FontTest::Text("WWWW"), nullptr).clips);
}

TEST_F(GUIStyleTextTest, CursorAndSelectionBarsFollowTheLines)
{
    m_Style.m_WordWrap = true;
    m_Style.m_ImagePosition = GUIStyle::kTextOnly;
    // Three lines of "aaa" in a content area 40 wide starting at (12, 24).
    const FontTest::Text text("aaa aaa aaa");
    // Two words need 65 pixels and only 40 are there, so each word gets a line of its own. The
    // lines start at the indices 0, 4 and 8.
    const Rectf rect(10, 20, 45, 80);
    const Vector2f start = m_Style.GetCursorPixelPosition(rect, text, nullptr, 0);
    const Vector2f secondLine = m_Style.GetCursorPixelPosition(rect, text, nullptr, 4);
    // Lines lie 16 whole pixels apart although the spacing is 16.4. This difference is what the
    // bar heights below have to allow for.
    ASSERT_EQ(secondLine.y, start.y + 16);
    // Index to pixel and back has to return to the same character, also at the start of a line.
    EXPECT_EQ(m_Style.GetCursorStringIndex(rect, text, nullptr, secondLine), 4);

    // Equal indices mean a cursor and not a selection: one bar a single pixel wide, here after two
    // 10 pixel characters, and as tall as the line spacing.
    const std::vector<Rectf> cursor = m_Style.CalcTextSelectionBars(rect, text, nullptr, 2, 2);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0], Rectf(start.x + 20, start.y, 1, 16.4f));

    // The indices may come in either order. From 1 to 2 is 10 pixels, and the bar covers one more
    // so that it takes in the cursor's own pixel.
    const std::vector<Rectf> oneLine = m_Style.CalcTextSelectionBars(rect, text, nullptr, 2, 1);
    ASSERT_EQ(oneLine.size(), 1u);
    EXPECT_EQ(oneLine[0], Rectf(start.x + 10, start.y, 11, 16.4f));

    const std::vector<Rectf> three = m_Style.CalcTextSelectionBars(rect, text, nullptr, 1, 10);
    ASSERT_EQ(three.size(), 3u);
    // The first bar runs from the cursor to the right edge of the content, 12 + 40 = 52.
    EXPECT_EQ(three[0], Rectf(start.x + 10, start.y, 12 + 40 - (start.x + 10), 16.4f));
    // The middle bar fills what lies between the other two: it begins where the first ends, 16.4
    // down, and stops at the last line's top, 32 down, so it is 15.6 high and nothing is covered
    // twice.
    EXPECT_EQ(three[1], Rectf(12, start.y + 16.4f, 40, 32 - 16.4f));
    const Vector2f end = m_Style.GetCursorPixelPosition(rect, text, nullptr, 10);
    EXPECT_EQ(three[2], Rectf(12, end.y, end.x - 12 + 1, 16.4f));

    // Ending where a line starts: the last line gets no bar.
    const Vector2f lineStart = m_Style.GetCursorPixelPosition(rect, text, nullptr, 8);
    // The count means something only if index 8 really is at the left edge of the third line. If
    // the layout ever puts it elsewhere, the test fails and says where it was.
    if (lineStart.x == 12)
        EXPECT_EQ(m_Style.CalcTextSelectionBars(rect, text, nullptr, 1, 8).size(), 2u);
    else
        ADD_FAILURE() << "the third line starts at " << lineStart.x;
}

TEST_F(GUIStyleTextTest, TheDefaultFontStandsInForAMissingOneAndNullMeansTheBuiltInFont)
{
    GUIStyle style;
    // A font ID that names no object, as a stored skin may hold; the style must treat it like no
    // font at all.
    style.m_Font = PPtr<Font>::FromInstanceID(m_Font->GetInstanceID() + 1000);
    GUIStyle::SetDefaultFont(m_Font);
    EXPECT_EQ(GUIStyle::GetDefaultFont(), m_Font);
    EXPECT_EQ(style.GetEffectiveFont(), m_Font);
    // This style has no padding, so the width is just two 10 pixel characters and shows that the
    // default font did the measuring.
    EXPECT_FLOAT_EQ(style.CalcSize(FontTest::Text("aa"), nullptr).x, 20);

    // No built-in resources here: null leaves no default font, and a style without a font
    // measures nothing but never fails.
    LogCapture log;
    // The built-in font is cleared first, because a null default font falls back to it. Clearing
    // the default also keeps the static from pointing at the font that TearDown destroys.
    GUIStyle::SetBuiltinFont(nullptr);
    GUIStyle::SetDefaultFont(nullptr);
    EXPECT_EQ(GUIStyle::GetDefaultFont(), nullptr);
    EXPECT_EQ(style.GetEffectiveFont(), nullptr);
    EXPECT_EQ(style.GetLineHeight(), 0.0f);
    // The result is left open on purpose; the call only has to return.
    style.CalcSize(FontTest::Text("aa"), nullptr);
}

// Styles drawn on a recording device: the last chunk of the device's dynamic buffer shows
// where and in which colour the last part was drawn.
class GUIStyleDrawTest : public GUIClipTextureTest
{
protected:
    void SetUp() override
    {
        GUIClipTextureTest::SetUp();
        m_Font = FontTest::NewLayoutFont("Layout");
        m_Style.m_Font = m_Font;
        m_Style.m_ImagePosition = GUIStyle::kTextOnly;
        m_Background = NewTexture(16, 16);
        // Set after the base SetUp, so that the clip matrix lands in this test's own sheet and
        // cuts nothing off.
        GUIStyle::SetGUIClipRect(Rectf(-1000, -1000, 5000, 5000));
    }
    void TearDown() override
    {
        TextMeshGenerator2::Flush();
        DestroyObject(m_Font);
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
        // This fixture does not derive from GUIStyleTest, so it restores the GUI-wide values
        // itself.
        GUIStyle::SetEnabled(true);
        GUIStyle::SetColor(ColorRGBAf(1, 1, 1, 1));
        GUIStyle::SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
        GUIStyle::SetContentColor(ColorRGBAf(1, 1, 1, 1));
        // The base comes last: fonts and textures are destroyed while the device is still there.
        GUIClipTextureTest::TearDown();
    }

    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        // A texture of no size is left without pixels.
        if (width > 0)
        {
            EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, false, 1));
            // Sends the pixels to the device, since these textures are really drawn with and not
            // only measured.
            texture->UpdateImageData();
        }
        m_Textures.push_back(texture);
        return texture;
    }

    // Laid over the raw vertex buffer, so order and types have to match what the drawing writes.
    // The stride check in LastChunk notices a different size, but not fields that have changed
    // places.
    struct ChunkVertex
    {
        Vector3f position;
        ColorRGBA32 color;
        Vector2f uv;
    };
    // The last chunk's corners: lower left and upper right in GUI pixels, and its colour.
    bool LastChunk(Rectf& rect, ColorRGBA32& color)
    {
        DynamicGLESVBO& chunks = static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO());
        const ChunkVertex* vertices = static_cast<const ChunkVertex*>(chunks.GetChannelPointer(kShaderChannelVertex));
        // Without a chunk, or with one in another layout, nothing is read and the output arguments
        // stay unset, so callers assert on the result before using them.
        if (vertices == nullptr || chunks.GetStride() != sizeof(ChunkVertex))
            return false;
        // The corners are the first and last of sixteen vertices. GUI y grows downwards, so vertex
        // 15 at the upper right has the smaller y and gives the top, and the height is vertex 0's
        // y minus its own.
        rect = Rectf(vertices[0].position.x, vertices[15].position.y, vertices[15].position.x - vertices[0].position.x,
            vertices[0].position.y - vertices[15].position.y);
        color = vertices[0].color;
        return true;
    }

    Font* m_Font = nullptr;
    Texture2D* m_Background = nullptr;
    std::vector<Texture2D*> m_Textures;
    GUIStyle m_Style;
};

TEST_F(GUIStyleDrawTest, BackgroundsGrowByTheOverflowAndTakeTheTintsWithAlphaHalvedWhenDisabled)
{
    m_Style.m_States[GUIStyle::kNormal].background = m_Background;
    m_Style.m_Overflow = RectOffset(1, 2, 3, 4);
    m_Style.m_Border = RectOffset(4, 4, 4, 4);
    struct Case
    {
        bool enabled;
        ColorRGBAf color, background;
        ColorRGBA32 expected;
    };
    // The tints multiply channel by channel: (1, 0.5, 1) by (0.5, 1, 1) is (0.5, 0.5, 1), stored
    // as 128, 128, 255. Disabling halves only the alpha, so 255 becomes 128.
    const Case cases[] = {
        {true, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBA32(255, 255, 255, 255)},
        {true, ColorRGBAf(1, 0.5f, 1, 1), ColorRGBAf(0.5f, 1, 1, 1), ColorRGBA32(128, 128, 255, 255)},
        {false, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBA32(255, 255, 255, 128)},
    };
    for (const Case& c : cases)
    {
        GUIStyle::SetEnabled(c.enabled);
        GUIStyle::SetColor(c.color);
        GUIStyle::SetBackgroundColor(c.background);
        // Placed on whole pixels first.
        m_Style.Draw(Rectf(10.4f, 20.6f, 99.5f, 50.2f), FontTest::Text(""), nullptr, false, false, false, false);
        Rectf rect;
        ColorRGBA32 color;
        ASSERT_TRUE(LastChunk(rect, color));
        // On whole pixels the rectangle is (10, 21, 100, 50). The overflow of 1, 2, 3 and 4 then
        // grows it to x = 9, y = 18, width 103 and height 57. With empty text and no image, the
        // background is the last thing drawn.
        EXPECT_EQ(rect, Rectf(9, 18, 103, 57));
        EXPECT_EQ(color, c.expected) << c.enabled;
    }
}

TEST_F(GUIStyleDrawTest, ImagesDrawInTheContentTintWithTheGUIMaterials)
{
    Texture2D* image = NewTexture(20, 8);
    m_Style.m_ImagePosition = GUIStyle::kImageOnly;
    m_Style.m_Padding = RectOffset(2, 3, 4, 5);
    GUIStyle::SetContentColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    m_Style.Draw(Rectf(10, 20, 100, 50), FontTest::Text(""), image, false, false, false, false);
    Rectf rect;
    ColorRGBA32 color;
    ASSERT_TRUE(LastChunk(rect, color));
    // The style has no background, so the last chunk is the image. It keeps its own 20 by 8 pixels
    // and starts at the padded corner, 10 + 2 and 20 + 4.
    EXPECT_EQ(rect, Rectf(12, 24, 20, 8));
    EXPECT_EQ(color, ColorRGBA32(128, 128, 128, 255));

    // Both materials come from the two clip shaders and are made once.
    Halvo::Material* material = GUIStyle::GetGUIMaterial();
    Halvo::Material* textMaterial = GUIStyle::GetGUITextMaterial();
    ASSERT_NE(material, nullptr);
    ASSERT_NE(textMaterial, nullptr);
    EXPECT_NE(material, textMaterial);
    EXPECT_EQ(GUIStyle::GetGUIMaterial(), material);
    for (Halvo::Material* made : {material, textMaterial})
    {
        EXPECT_EQ(made->GetHideFlags(), 13);
        ASSERT_NE(made->GetShader(), nullptr);
        const std::string text = made->GetShader()->GetScript();
        // Finding the text from the end with start position 0 can match only at the very
        // beginning, so this checks a prefix.
        EXPECT_EQ(text.rfind("Shader \"__GUI_SHADER_TEXTURECLIP\"", 0), 0u) << text;
        EXPECT_NE(text.find("_MainTex (\"Texture\", 2D) = \"white\""), std::string::npos);
        EXPECT_NE(text.find("SetTexture [_GUIClipTexture]"), std::string::npos);
    }
    // The clip texture is made with them.
    EXPECT_NE(m_Shared.GetTexEnv(Varnix::FastPropertyName("_GUIClipTexture")), nullptr);
}

TEST_F(GUIStyleDrawTest, TextTakesTheStateColourTintedAndTheStylesFont)
{
    // Two colours that share no channel, so the one drawn shows which state supplied it.
    m_Style.m_States[GUIStyle::kNormal].textColor = ColorRGBAf(1, 0, 0, 1);
    m_Style.m_States[GUIStyle::kHover].textColor = ColorRGBAf(0, 1, 0, 1);
    GUIStyle::SetColor(ColorRGBAf(1, 1, 1, 0.5f));
    m_Style.Draw(Rectf(10, 20, 100, 50), FontTest::Text("ab"), nullptr, true, false, false, false);
    Halvo::Material* textMaterial = GUIStyle::GetGUITextMaterial();
    // Hover has no background, so normal shows.
    EXPECT_EQ(textMaterial->GetColor(Varnix::FastPropertyName("_Color")), ColorRGBAf(1, 0, 0, 0.5f));
    // Half the alpha comes from the GUI colour and disabling halves it again: 0.5 * 0.5 = 0.25.
    // The material is shared and keeps the colour of the latest draw, so each check has to follow
    // its own draw.
    GUIStyle::SetEnabled(false);
    m_Style.Draw(Rectf(10, 20, 100, 50), FontTest::Text("ab"), nullptr, false, false, false, false);
    EXPECT_EQ(textMaterial->GetColor(Varnix::FastPropertyName("_Color")), ColorRGBAf(1, 0, 0, 0.25f));
}

TEST_F(GUIStyleDrawTest, WithoutADrawableFontTheTextIsLeftOutWithOneReport)
{
    // With no default font and none in the style, only the built-in font set below can be found.
    GUIStyle::SetDefaultFont(nullptr);
    GUIStyle style;
    style.m_ImagePosition = GUIStyle::kTextOnly;
    {
        // Nothing to measure with: no text, no report.
        LogCapture log;
        GUIStyle::SetBuiltinFont(nullptr);
        style.Draw(Rectf(10, 20, 100, 50), FontTest::Text("ab"), nullptr, false, false, false, false);
        EXPECT_EQ(log.Count(), 0u);
    }
    {
        // A built-in font without its material measures but cannot be drawn.
        LogCapture log;
        GUIStyle::SetBuiltinFont(m_Font);
        style.Draw(Rectf(10, 20, 100, 50), FontTest::Text("ab"), nullptr, false, false, false, false);
        // One message for one draw, and the style is left without a font, so a later draw can try
        // again.
        EXPECT_EQ(log.CountContaining("Couldn't load default font or font material!"), 1);
        EXPECT_EQ(style.m_Font.GetInstanceID(), 0);
    }
    {
        // With its material the style takes the built-in font and draws.
        LogCapture log;
        Halvo::Material* material = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
        m_Font->SetMaterial(material);
        style.Draw(Rectf(10, 20, 100, 50), FontTest::Text("ab"), nullptr, false, false, false, false);
        // The test font has no texture, which the font reports itself.
        EXPECT_EQ(log.CountContaining("Couldn't load default font or font material!"), 0);
        // Drawing writes to the style: it now names the built-in font itself, not just borrows it
        // for this one draw.
        EXPECT_EQ(style.m_Font.GetInstanceID(), m_Font->GetInstanceID());
        // Taken off the font before it is destroyed, so the font never refers to a dead material.
        m_Font->SetMaterial(nullptr);
        DestroyObject(material);
    }
    // The built-in font is static while m_Font is destroyed in TearDown, so the link has to be cut
    // here.
    GUIStyle::SetBuiltinFont(nullptr);
}

// There are no expectations on results: the test passes if every call returns. Each value stands
// for something a damaged or foreign skin could hold.
TEST_F(GUIStyleDrawTest, BrokenStylesFromStoredSkinsDrawWithoutFailing)
{
    // A live texture of no size, for which any scaling by its width or height would divide by
    // zero.
    Texture2D* image = NewTexture(0, 0);
    GUIStyle::SetBuiltinFont(nullptr);
    GUIStyle style;
    style.m_Font = m_Font;
    style.m_States[GUIStyle::kNormal].background = m_Background;
    // Two of these add up to 2^31, one more than a 32-bit int can hold, so left plus right padding
    // cannot be summed as plain ints.
    const int huge = 1 << 30;
    style.m_Padding = RectOffset(huge, huge, -huge, huge);
    style.m_Overflow = RectOffset(-huge, huge, huge, -huge);
    style.m_Border = RectOffset(huge, -huge, huge, huge);
    style.m_Alignment = -7;
    style.m_Clipping = 3;
    style.m_WordWrap = true;
    // The casts give the list a single type, and 42 is an image position that does not exist.
    for (int position : {int(GUIStyle::kImageLeft), int(GUIStyle::kImageAbove), int(GUIStyle::kImageOnly), int(GUIStyle::kTextOnly), 42})
    {
        style.m_ImagePosition = position;
        style.Draw(Rectf(10, 20, 100, 50), FontTest::Text("aa a"), image, true, true, false, true);
        // An empty rectangle with a selection from 0 to 3, so the selection bars are worked out
        // where there is no room for content.
        style.DrawWithTextSelection(Rectf(0, 0, 0, 0), FontTest::Text("aa a"), image, false, false, false, true, 0, 3,
            ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
        style.CalcSize(FontTest::Text("aa a"), image);
        style.CalcHeight(FontTest::Text("aa a"), image, 0);
        float low, high;
        style.CalcMinMaxWidth(FontTest::Text("aa a"), image, &low, &high);
        style.GetCursorStringIndex(Rectf(0, 0, 10, 10), FontTest::Text("aa a"), image, Vector2f(5, 5));
    }
}
}
