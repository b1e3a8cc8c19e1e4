// GUI texts: the stored form and its older versions, the font and material they draw with and
// how they fall back to the built-in font, the layout they set up, where they draw in both modes
// and the screen rectangle they report.
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// How many passes of the test shaders were applied.
static int& AppliedPasses()
{
    static int passes = 0;
    return passes;
}

class CountingPass : public Varnix::Pass
{
public:
    bool ApplyPass() override
    {
        ++AppliedPasses();
        return true;
    }
    bool IsPassSupported() override { return true; }
};

// The projection and model matrices the recorder saw loaded by the first draw since it was
// cleared; identities when nothing was drawn.
struct DrawMatrices
{
    Matrix4x4f projection;
    Matrix4x4f model;
    bool drawn = false;
};

static DrawMatrices MatricesOfFirstDraw(const GLESRecorder& gl)
{
    DrawMatrices out;
    out.projection.SetIdentity();
    out.model.SetIdentity();
    bool projection = false;
    for (const std::string& call : gl.Calls())
    {
        if (call.rfind("glMatrixMode(", 0) == 0)
            projection = call.find("GL_PROJECTION") != std::string::npos;
        else if (call.rfind("glLoadIdentity", 0) == 0)
            (projection ? out.projection : out.model).SetIdentity();
        else if (call.rfind("glLoadMatrixf({", 0) == 0)
        {
            Matrix4x4f& target = projection ? out.projection : out.model;
            const char* at = call.c_str() + std::strlen("glLoadMatrixf({");
            for (int i = 0; i < 16; ++i)
            {
                char* end = nullptr;
                target.GetPtr()[i] = std::strtof(at, &end);
                at = end + 1;
            }
        }
        else if (call.rfind("glDrawElements", 0) == 0)
        {
            out.drawn = true;
            break;
        }
    }
    return out;
}

class GUITextTest : public CameraTest::RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        GUIText::LevelWasLoaded();
        AppliedPasses() = 0;
        m_Render->SetCurrentCamera(m_Camera);
        // A 16 x 16 grid of 8-pixel cells: glyph units are 8 pixels.
        m_Grid = Keep(FontTest::NewGridFont("Grid"));
        m_Grid->SetLineSpacing(1.0f);
        Texture2D* glyphs = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
        glyphs->Reset();
        EXPECT_TRUE(glyphs->InitTexture(128, 128, kTexFormatAlpha8, false, 1));
        m_Grid->SetTexture(glyphs);
        m_GridMaterial = NewTextMaterial("Grid Material");
        m_Grid->SetMaterial(m_GridMaterial);
        m_Rect = Keep(FontTest::NewLayoutFont("Rectangles"));
        m_Rect->SetTexture(glyphs);
        m_Rect->SetMaterial(NewTextMaterial("Rectangle Material"));
        m_GL.Clear();
    }

    // A material whose one pass counts its applications.
    Halvo::Material* NewTextMaterial(const std::string& name)
    {
        Varnix::IntShader* runtime = new Varnix::IntShader();
        Varnix::SubShader* subShader = new Varnix::SubShader(Varnix::ShaderState());
        subShader->AddPass(new CountingPass());
        runtime->AddSubShader(subShader);
        runtime->Link();
        Shader* shader = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
        shader->SetRuntimeShader(runtime);
        Halvo::Material* material = Keep(Halvo::Material::CreateMaterial(*shader, 0));
        material->SetName(name);
        return material;
    }

    GUIText& NewText(const std::string& text, Font* font, const Vector3f& position = Vector3f(0.5f, 0.5f, 0))
    {
        Halvo::GameObject& gameObject = NewGameObject("Caption", "GUIText");
        gameObject.QueryComponent<Transform>()->SetLocalPosition(position);
        GUIText& element = *gameObject.QueryComponent<GUIText>();
        element.SetText(text);
        element.SetFont(font);
        return element;
    }

    DynamicGLESVBO& Chunks() { return static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO()); }

    Font* m_Grid = nullptr;
    Font* m_Rect = nullptr;
    Halvo::Material* m_GridMaterial = nullptr;
};

TEST_F(GUITextTest, ANewTextIsPixelCorrectWithTheFontsOwnSpacingAndFourTabWidths)
{
    GUIText* element = Keep(static_cast<GUIText*>(Object::Produce(ClassID(GUIText))));
    element->Reset();
    EXPECT_EQ(element->GetText(), "");
    EXPECT_EQ(element->GetAnchor(), 0);
    EXPECT_EQ(element->GetAlignment(), 0);
    EXPECT_EQ(element->GetLineSpacing(), 1.0f);
    EXPECT_EQ(element->GetTabSize(), 4.0f);
    EXPECT_TRUE(element->GetPixelCorrect());
    EXPECT_EQ(element->GetPixelOffset(), Vector2f(0, 0));

    // The layout it sets up: glyph units as they are when pixel-correct or for a grid font,
    // a tenth of them for a rectangle font scaled with the transform; tab stops four tab units
    // (the grid font's tab glyph, the rectangle font's space) of the characters drawn.
    m_Grid->GetPerCharacterKerning().push_back(std::make_pair(int('\t'), 3.0f));
    m_Grid->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(m_Grid->GetTabWidth(), 3.0f);
    const struct
    {
        Font* font;
        bool pixelCorrect;
        float characterSize;
        float tabSize;
    } cases[] = {
        {m_Grid, true, 1.0f, 12.0f},
        {m_Grid, false, 1.0f, 12.0f},
        {m_Rect, true, 1.0f, 20.0f},
        {m_Rect, false, 0.1f, 2.0f},
    };
    element->SetText("a\tb");
    element->SetAlignment(2);
    element->SetAnchor(7);
    element->SetLineSpacing(1.5f);
    for (const auto& c : cases)
    {
        element->SetPixelCorrect(c.pixelCorrect);
        TextMeshGenerator generator;
        element->Configure(generator, *c.font);
        const std::string what = c.font->GetName() + (c.pixelCorrect ? ", pixel-correct" : ", scaled");
        EXPECT_FLOAT_EQ(generator.GetCharacterSize(), c.characterSize) << what;
        EXPECT_FLOAT_EQ(generator.GetTabSize(), c.tabSize) << what;
        EXPECT_EQ(generator.GetPixelCorrect(), c.pixelCorrect) << what;
        EXPECT_EQ(generator.GetLineSpacing(), 1.5f) << what;
        EXPECT_EQ(generator.GetTextLength(), 3) << what;
        EXPECT_EQ(generator.GetFont(), c.font) << what;
    }
}

TEST_F(GUITextTest, TextsDrawWithTheirFontAndMaterialFallingBackToTheBuiltInOnes)
{
    Font* builtin = Keep(FontTest::NewGridFont("Builtin"));
    Halvo::Material* builtinMaterial = NewTextMaterial("Builtin Material");
    builtin->SetMaterial(builtinMaterial);
    Halvo::Material* own = NewTextMaterial("Own");
    Font* bare = Keep(FontTest::NewGridFont("Bare"));
    FontTest::ScopedBuiltinFont installed(builtin, builtinMaterial);

    const struct
    {
        const char* what;
        Font* font;
        Halvo::Material* material;
        Font* drawnFont;
        Halvo::Material* drawnMaterial;
    } cases[] = {
        {"neither", nullptr, nullptr, builtin, builtinMaterial},
        {"a material of its own draws the built-in glyphs", nullptr, own, builtin, own},
        {"a font draws with its material", m_Grid, nullptr, m_Grid, m_GridMaterial},
        {"a font without a material borrows the built-in one", bare, nullptr, bare, builtinMaterial},
        {"both", m_Grid, own, m_Grid, own},
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        GUIText& element = NewText("ab", c.font);
        element.SetMaterial(c.material);
        const std::pair<Font*, Halvo::Material*> drawing = element.GetFontAndMaterial();
        EXPECT_EQ(drawing.first, c.drawnFont) << c.what;
        EXPECT_EQ(drawing.second, c.drawnMaterial) << c.what;
        EXPECT_EQ(element.GetMaterial(), c.drawnMaterial) << c.what;
        EXPECT_EQ(element.GetFont(), c.drawnFont) << c.what;
    }
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
}

TEST_F(GUITextTest, AMissingBuiltInFontOrMaterialIsReportedOncePerLevelLoadAndFallsBackTheSameWayEveryTime)
{
    GUIText& fallback = NewText("ab", nullptr);
    GUIText& ownFont = NewText("ab", m_Grid);
    LogCapture log;
    // No built-in font at all: every need after the first finds it missing without a word.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fallback.GetFontAndMaterial(), std::make_pair(static_cast<Font*>(nullptr), static_cast<Halvo::Material*>(nullptr)));
        EXPECT_EQ(fallback.GetScreenRect(nullptr), Rectf());
        fallback.RenderGUIElement(nullptr, "");
    }
    EXPECT_EQ(AppliedPasses(), 0);
    ASSERT_EQ(log.CountContaining("Couldn't load default font!"), 1);
    for (const LoggedReport& report : log.Reports())
    {
        if (report.message != "Couldn't load default font!")
            continue;
        EXPECT_EQ(report.file, "Runtime/Filters/Misc/GUIText");
        EXPECT_EQ(report.mode, kLogLog);
    }
    // Nor is the font looked for again: the resources' own complaint comes once too.
    EXPECT_LE(log.Count(), 2u) << testing::PrintToString(log.Messages());
    // A text with its own font and material needs neither.
    EXPECT_EQ(ownFont.GetFontAndMaterial().first, m_Grid);
    GUIText::LevelWasLoaded();
    fallback.GetFontAndMaterial();
    fallback.GetFontAndMaterial();
    EXPECT_EQ(log.CountContaining("Couldn't load default font!"), 2);

    // A built-in font without a material: texts needing the material draw nothing and report no
    // rectangle, on the first need and every later one, with one line a level load.
    log.Clear();
    Font* builtin = Keep(FontTest::NewGridFont("Builtin"));
    FontTest::ScopedBuiltinFont installed(builtin, nullptr);
    GUIText::LevelWasLoaded();
    GUIText& bare = NewText("ab", Keep(FontTest::NewGridFont("Bare")));
    for (GUIText* element : {&fallback, &bare, &fallback})
    {
        EXPECT_EQ(element->GetFontAndMaterial(), std::make_pair(static_cast<Font*>(nullptr), static_cast<Halvo::Material*>(nullptr)));
        EXPECT_EQ(element->GetScreenRect(nullptr), Rectf());
    }
    EXPECT_EQ(log.CountContaining("Couldn't load default font material!"), 1);
    EXPECT_EQ(log.Count(), 1u) << log.Messages()[0];
    // The text reads the built-in font for its own use all the same.
    EXPECT_EQ(fallback.GetFont(), builtin);
    GUIText::LevelWasLoaded();
    bare.GetFontAndMaterial();
    EXPECT_EQ(log.CountContaining("Couldn't load default font material!"), 2);
}

TEST_F(GUITextTest, APixelCorrectTextDrawsAtTheFontsPixelSizeOnWholePixels)
{
    // (0.5, 0.5) of the 320 x 480 viewport moved by (0.4, -0.6): 160.4 goes to 160, 239.4 to 239;
    // a glyph unit of the grid font is 8 texture pixels.
    GUIText& element = NewText("ab", m_Grid);
    element.SetPixelOffset(Vector2f(0.4f, -0.6f));
    element.RenderGUIElement(nullptr, "");
    EXPECT_EQ(AppliedPasses(), 1);
    const DrawMatrices matrices = MatricesOfFirstDraw(m_GL);
    ASSERT_TRUE(matrices.drawn);
    Matrix4x4f model;
    model.SetTRS(Vector3f(160, 239, 0), Quaternionf::identity(), Vector3f(8, 8, 1));
    CameraTest::ExpectMatrixNear(matrices.model, model, 0, "model");
    Matrix4x4f pixels;
    pixels.SetOrtho(0, 320, 0, 480, -1, 100);
    CameraTest::ExpectMatrixNear(matrices.projection, pixels, 1e-5f, "projection");
    // The chunk holds the layout: four vertices and six indices a character.
    const TextMeshGenerator::Vertex* vertices = static_cast<const TextMeshGenerator::Vertex*>(Chunks().GetChannelPointer(kShaderChannelVertex));
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices[4].position, Vector3f(1, 0, 0));
    EXPECT_EQ(vertices[6].position, Vector3f(2, -1, 0));
    EXPECT_EQ(m_GL.LastDrawnIndices(), (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    // The device's matrices are put back.
    EXPECT_EQ(m_GL.CountOf("glPushMatrix"), m_GL.CountOf("glPopMatrix"));

    // The rectangle: two cells of 8 pixels right of the origin and one below it.
    EXPECT_EQ(element.GetScreenRect(nullptr), Rectf(160, 231, 16, 8));
    element.SetAnchor(4);
    EXPECT_EQ(element.GetScreenRect(m_Camera), Rectf(152, 235, 16, 8));

    // An empty text draws nothing and has no rectangle, wherever it stands.
    AppliedPasses() = 0;
    m_GL.Clear();
    element.SetText("");
    element.RenderGUIElement(nullptr, "");
    EXPECT_EQ(AppliedPasses(), 0);
    EXPECT_EQ(m_GL.CountOf("glDrawElements"), 0);
    EXPECT_EQ(element.GetScreenRect(m_Camera), Rectf(0, 0, 0, 0));
}

TEST_F(GUITextTest, AScaledTextFollowsTheTransformInViewportUnitsAndTheOffsetMovesDrawingAndRectangleAlike)
{
    GUIText& element = NewText("ab", m_Rect, Vector3f(0.25f, 0.75f, 0));
    element.SetPixelCorrect(false);
    element.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 4, 1));
    const Vector2f offsets[] = {Vector2f(0, 0), Vector2f(32, -48)};
    Rectf first;
    for (const Vector2f& offset : offsets)
    {
        m_GL.Clear();
        element.SetPixelOffset(offset);
        element.RenderGUIElement(nullptr, "");
        const DrawMatrices matrices = MatricesOfFirstDraw(m_GL);
        ASSERT_TRUE(matrices.drawn);
        Matrix4x4f model;
        model.SetTRS(Vector3f(0.25f + offset.x / 320, 0.75f + offset.y / 480, 0), Quaternionf::identity(), Vector3f(0.1f, 0.2f, 1));
        CameraTest::ExpectMatrixNear(matrices.model, model, 1e-5f, "model");
        Matrix4x4f unit;
        unit.SetOrtho(0, 1, 0, 1, -1, 100);
        CameraTest::ExpectMatrixNear(matrices.projection, unit, 1e-5f, "projection");

        // "ab" at a tenth is 3.5 wide and 1.64 high below the origin: times 0.05 and the scale,
        // in window pixels.
        const Rectf rect = element.GetScreenRect(nullptr);
        EXPECT_NEAR(rect.width, 3.5f * 0.1f * 320, 1e-3f);
        EXPECT_NEAR(rect.height, 1.64f * 0.2f * 480, 1e-3f);
        if (offset.x == 0)
        {
            EXPECT_NEAR(rect.x, 0.25f * 320, 1e-3f);
            EXPECT_NEAR(rect.y + rect.height, 0.75f * 480, 1e-3f);
            first = rect;
        }
        else
        {
            EXPECT_NEAR(rect.x - first.x, 32, 1e-3f);
            EXPECT_NEAR(rect.y - first.y, -48, 1e-3f);
        }
    }
    // The given camera's viewport turns the offset into viewport units; the window gives pixels.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_NEAR(element.GetScreenRect(m_Camera).x - first.x, 64, 1e-3f);

    // The pixel-correct rectangle moves by the offset too, to whole pixels.
    element.SetPixelCorrect(true);
    element.SetPixelOffset(Vector2f(0, 0));
    const Rectf still = element.GetScreenRect(nullptr);
    element.SetPixelOffset(Vector2f(10.4f, -3));
    const Rectf moved = element.GetScreenRect(nullptr);
    EXPECT_EQ(moved.x - still.x, 10.0f);
    EXPECT_EQ(moved.y - still.y, -3.0f);
    EXPECT_EQ(moved.width, 35.0f);
}

TEST_F(GUITextTest, AReplacementShaderWithoutTheTagsValueSkipsTheText)
{
    GUIText& element = NewText("ab", m_Grid);
    Shader* replacement = NewShader("Replacement", {CameraTest::Pass(CameraTest::kLightModeAlways)}, {{"RenderType", "Opaque"}});
    element.RenderGUIElement(replacement, "RenderType");
    EXPECT_EQ(AppliedPasses(), 0);
    EXPECT_EQ(m_GL.CountOf("glDrawElements"), 0);
}

// A reference to the font of file ID 10 in the same file, laid out as files store it.
struct StoredFontReference
{
    SInt32 m_FileID = 0;
    SInt32 m_PathID = 10;

    static const char* GetTypeString() { return "PPtr<Font>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};

// What an earlier stored form holds: the text's fields in their order, the line spacing an
// addition to the font's; version 1 without the pixel-correct flag.
struct OldGUIText
{
    PPtr<Halvo::GameObject> m_GameObject;
    bool m_Enabled = true;
    std::string m_Text = "old";
    SInt16 m_Anchor = 4;
    SInt16 m_Alignment = 1;
    Vector2f m_PixelOffset = Vector2f(3, 4);
    float m_LineSpacing = 0.5f;
    float m_TabSize = 8;
    StoredFontReference m_Font;
    PPtr<Halvo::Material> m_Material;
    bool m_PixelCorrect = true;
    int m_Version = 2;

    static const char* GetTypeString() { return "GUIText"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(m_Version);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Anchor, "m_Anchor");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_PixelOffset, "m_PixelOffset");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_TabSize, "m_TabSize");
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_Material, "m_Material");
        if (m_Version > 1)
            transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
        transfer.Align();
    }
};

TEST_F(GUITextTest, TheStoredFormPutsTheAnchorBeforeTheAlignmentAndOlderFormsAddTheirLineSpacing)
{
    GUIText& element = NewText("Score", m_Grid);
    TypeTree tree;
    GenerateTypeTree(element, tree);
    EXPECT_EQ(tree.m_Type, "GUIText");
    EXPECT_EQ(tree.m_Version, 3);
    CameraTest::ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "bool", -1},
        {"m_Text", "string", 0x800},
        {"m_Anchor", "SInt16", 0x800},
        {"m_Alignment", "SInt16", 0x800},
        {"m_PixelOffset", "Vector2f", 0},
        {"m_LineSpacing", "float", 0},
        {"m_TabSize", "float", 0},
        {"m_Font", "PPtr<Font>", 0},
        {"m_Material", "PPtr<Material>", 0},
        {"m_PixelCorrect", "bool", -1},
    });

    OldGUIText second;
    OldGUIText first;
    first.m_Version = 1;
    first.m_LineSpacing = 0;
    OldGUIText outOfRange;
    outOfRange.m_Version = 3;
    outOfRange.m_Anchor = 12;
    outOfRange.m_Alignment = -1;
    for (bool bigEndian : {false, true})
    {
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
        // The stored font's line spacing is 2: an added 0.5 is the multiple 1.25, an added 0 the
        // multiple 1.
        Font* storedFont = FontTest::NewGridFont("Stored");
        storedFont->SetLineSpacing(2.0f);
        GUIText* stored = static_cast<GUIText*>(Object::Produce(ClassID(GUIText)));
        stored->Reset();
        stored->SetText("Score");
        stored->SetFont(storedFont);
        stored->SetAnchor(5);
        stored->SetAlignment(2);
        stored->SetLineSpacing(1.5f);
        stored->SetPixelCorrect(false);
        std::vector<UInt8> bytes;
        {
            AssetFileWriter writer("texts", SerializedFile::kCurrentFormatVersion, bigEndian);
            writer.AddObject(*stored, 2);
            writer.AddObject(*storedFont, 10);
            int typeID = 100;
            SInt32 fileID = 3;
            for (OldGUIText* old : {&second, &first, &outOfRange})
            {
                TypeTree oldTree = SerializeTest::BuildTree(*old);
                std::vector<UInt8> record = SerializeTest::WriteToBytes(*old);
                if (bigEndian)
                {
                    ASSERT_TRUE(SwapStreamToBigEndian(oldTree, record));
                }
                writer.SetType(typeID, oldTree);
                writer.AddRawObject(fileID++, SInt16(ClassID(GUIText)), typeID++, record);
            }
            bytes = writer.Build();
        }
        DestroyObject(stored);
        DestroyObject(storedFont);
        ASSERT_TRUE(manager->LoadMemoryStream("texts", bytes.data(), int(bytes.size())));
        LogCapture log;
        const struct
        {
            SInt32 fileID;
            const char* text;
            int anchor, alignment;
            float lineSpacing;
            bool pixelCorrect;
        } reads[] = {
            {2, "Score", 5, 2, 1.5f, false},
            {3, "old", 4, 1, 1.25f, true},
            {4, "old", 4, 1, 1.0f, false},
            {5, "old", 0, 0, 0.5f, true},
        };
        std::vector<Object*> loaded;
        for (const auto& r : reads)
        {
            GUIText* read = dynamic_instanceID_cast<GUIText*>(manager->GetInstanceIDFromPathAndFileID("texts", r.fileID));
            ASSERT_NE(read, nullptr) << r.fileID;
            loaded.push_back(read);
            const std::string what = std::to_string(r.fileID) + (bigEndian ? ", big-endian" : "");
            EXPECT_EQ(read->GetText(), r.text) << what;
            EXPECT_EQ(read->GetAnchor(), r.anchor) << what;
            EXPECT_EQ(read->GetAlignment(), r.alignment) << what;
            EXPECT_FLOAT_EQ(read->GetLineSpacing(), r.lineSpacing) << what;
            EXPECT_EQ(read->GetPixelCorrect(), r.pixelCorrect) << what;
            EXPECT_EQ(read->GetPixelOffset(), r.fileID == 2 ? Vector2f(0, 0) : Vector2f(3, 4)) << what;
            EXPECT_EQ(read->GetFontReference().GetInstanceID(), manager->GetInstanceIDFromPathAndFileID("texts", 10)) << what;
        }
        // Anchors and alignments out of range are named in one line.
        ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_NE(log.Reports()[0].message.find("anchor 12 and the alignment -1"), std::string::npos) << log.Reports()[0].message;
        loaded.push_back(Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID("texts", 10)));
        for (Object* object : loaded)
            DestroyObject(object);
        manager.reset();
    }
}
