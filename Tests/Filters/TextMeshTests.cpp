// Text meshes: the mesh they own and hand to their renderer, when it is rebuilt, the sizes of
// rectangle and grid fonts, tab stops, the stored form with its older versions, and texts too
// long for one mesh.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Drives real TextMesh components on game objects and checks the Mesh they produce, where the
// generator tests look only at raw vertices. The fixture supplies a grid font and a rectangle
// font, and NewTextMesh puts a text in one of them on an object with a renderer. Setting a
// different text rebuilds the mesh at once, while the other setters the tests use take effect at
// the next rebuild, so tests either set the text last or call ApplyToMesh. The last test instead
// writes text meshes and a font to an in-memory file, loads them back and checks the converted
// fields, in both byte orders.
class TextMeshTest : public CameraTest::CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_Grid = Keep(FontTest::NewGridFont("Grid"));
        // With a line one unit high, grid sizes can be read off the text: "ab" is 2 wide and 1
        // high.
        m_Grid->SetLineSpacing(1.0f);
        m_Rect = Keep(FontTest::NewLayoutFont("Rectangles"));
    }

    // A text mesh with a renderer on an active game object, showing the text in the font.
    TextMesh& NewTextMesh(const std::string& text, Font* font)
    {
        Halvo::GameObject& gameObject = NewGameObject("Sign", "MeshRenderer", "TextMesh");
        // The font goes in before the text because it is the new text that triggers the rebuild,
        // which then already uses this font.
        TextMesh& textMesh = *gameObject.QueryComponent<TextMesh>();
        textMesh.SetFont(font);
        textMesh.SetText(text);
        return textMesh;
    }

    Font* m_Grid = nullptr;
    // Its metrics are in pixels: 'a' advances 10, 'b' 25, a space 5, and a line is 16.4 high. The
    // widths and tab stops expected below follow from these.
    Font* m_Rect = nullptr;
};

TEST_F(TextMeshTest, ATextMeshOwnsItsMeshAndRebuildsItOnlyForANewText)
{
    TextMesh& textMesh = NewTextMesh("ab", m_Grid);
    Mesh* mesh = textMesh.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    EXPECT_EQ(textMesh.QueryComponent<MeshRenderer>()->GetSharedMesh(), PPtr<Mesh>(mesh));
    // Four vertices and one quad of indices a character, positions and texture coordinates.
    EXPECT_EQ(mesh->GetVertexCount(), 8u);
    EXPECT_EQ(mesh->GetUV().size(), 8u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    IndexList triangles;
    mesh->GetTriangles(triangles, 0);
    // Each character is two triangles over its own four vertices, so the second character repeats
    // the first one's pattern plus 4: 1, 2, 0 becomes 5, 6, 4.
    EXPECT_EQ(triangles, (IndexList{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    EXPECT_TRUE(mesh->GetVerticesDirty());

    // The count is compared relative to this value, since building the text mesh has already
    // caused rebuilds.
    const int rebuilds = textMesh.GetRebuildCount();
    textMesh.SetText("ab");
    EXPECT_EQ(textMesh.GetRebuildCount(), rebuilds);
    textMesh.SetText("abc");
    EXPECT_EQ(textMesh.GetRebuildCount(), rebuilds + 1);
    // A rebuild refills the same Mesh object, so the reference the renderer holds stays valid.
    EXPECT_EQ(textMesh.GetMesh(), mesh);
    EXPECT_EQ(mesh->GetVertexCount(), 12u);
    // Other settings wait for the next rebuild.
    textMesh.SetCharacterSize(2.0f);
    // Extents are half sizes: "abc" is three cells wide, so 1.5 is still the size 1 layout. At
    // size 2 it is 6 wide, an extent of 3, but only after ApplyToMesh.
    EXPECT_EQ(mesh->GetBounds().m_Extent.x, 1.5f);
    textMesh.ApplyToMesh();
    EXPECT_EQ(mesh->GetBounds().m_Extent.x, 3.0f);

    // The mesh goes with the component (here with its game object).
    const int meshID = mesh->GetInstanceID();
    // The ID is taken beforehand because textMesh and mesh both dangle after this call; looking
    // the ID up is the way to ask whether the mesh still exists.
    DestroyObject(&textMesh.GetGameObject());
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
}

TEST_F(TextMeshTest, RectangleFontsComeOutAtATenthAndGridFontsAtOneUnitACell)
{
    const struct
    {
        const char* what;
        Font* font;
        float characterSize;
        float width;
        float height;
    } cases[] = {
        // "ab" is 35 pixels wide and a line of 16.4 high.
        {"rectangle font", m_Rect, 1.0f, 3.5f, 1.64f},
        {"rectangle font, twice the size", m_Rect, 2.0f, 7.0f, 3.28f},
        {"grid font", m_Grid, 1.0f, 2.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        // Starting from an empty text lets the size, anchor and depth be set first, so that the
        // single SetText("ab") below lays out with all of them.
        TextMesh& textMesh = NewTextMesh("", c.font);
        textMesh.SetCharacterSize(c.characterSize);
        textMesh.SetAnchor(8);
        textMesh.SetOffsetZ(0.5f);
        textMesh.SetText("ab");
        const AABB& bounds = textMesh.GetMesh()->GetBounds();
        EXPECT_NEAR(bounds.m_Extent.x * 2, c.width, 1e-5f) << c.what;
        EXPECT_NEAR(bounds.m_Extent.y * 2, c.height, 1e-5f) << c.what;
        // Anchored at the lower right, the block ends at the origin.
        EXPECT_NEAR(bounds.m_Center.x + bounds.m_Extent.x, 0, 1e-5f) << c.what;
        EXPECT_NEAR(bounds.m_Center.y - bounds.m_Extent.y, 0, 1e-5f) << c.what;
        EXPECT_EQ(bounds.m_Center.z, 0.5f) << c.what;
        EXPECT_EQ(textMesh.GetMesh()->GetVertices()[0].z, 0.5f) << c.what;
    }

    // Tab stops lie four widths of the font's space (times the character size) apart: 2 units.
    TextMesh& tabbed = NewTextMesh("a\tb", m_Rect);
    // Vertex 8 is the first corner of the third character, 'b', after four vertices each for 'a'
    // and the tab. 'a' ends at 10 pixels, or 1 unit, and stops lie 4 * 5 pixels * 0.1 = 2 units
    // apart, so the pen goes to 2. The 0.04 is the 0.4 pixels by which the quad starts right of
    // the pen.
    EXPECT_NEAR(tabbed.GetMesh()->GetVertices()[8].x, 2.0f + 0.04f, 1e-5f);
    tabbed.SetTabSize(2.0f);
    tabbed.ApplyToMesh();
    EXPECT_NEAR(tabbed.GetMesh()->GetVertices()[8].x, 2.0f + 0.04f, 1e-5f) << "'a' ends on the stop at 1: the tab goes to the next";
    // Three spaces are 15 pixels, so stops lie 1.5 units apart and the pen moves from 1 to 1.5.
    tabbed.SetTabSize(3.0f);
    tabbed.ApplyToMesh();
    EXPECT_NEAR(tabbed.GetMesh()->GetVertices()[8].x, 1.5f + 0.04f, 1e-5f);
}

TEST_F(TextMeshTest, ARendererAddedLaterGetsTheMeshWhenTheGameObjectIsActive)
{
    for (bool active : {true, false})
    {
        Halvo::GameObject& gameObject = NewGameObject("Late", "TextMesh");
        // Deactivating comes before the font, the text and the renderer, so the mesh is built and
        // the renderer added entirely while the object is inactive.
        if (!active)
            gameObject.Deactivate(Halvo::kNormalDeactivate);
        TextMesh& textMesh = *gameObject.QueryComponent<TextMesh>();
        textMesh.SetFont(m_Grid);
        textMesh.SetText("ab");
        std::string error;
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, ClassID(MeshRenderer), nullptr, &error));
        ASSERT_NE(renderer, nullptr) << error;
        // One comparison covers both passes: the renderer must hold the mesh when active and must
        // not hold it when inactive.
        EXPECT_EQ(renderer->GetSharedMesh() == PPtr<Mesh>(textMesh.GetMesh()), active) << (active ? "active" : "inactive");
        // A rebuild hands the mesh over whatever the state.
        textMesh.ApplyToMesh();
        EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(textMesh.GetMesh()));
    }

    // Without a renderer the mesh is still built.
    Halvo::GameObject& bare = NewGameObject("Bare", "TextMesh");
    TextMesh& alone = *bare.QueryComponent<TextMesh>();
    alone.SetFont(m_Grid);
    alone.SetText("abc");
    EXPECT_EQ(alone.GetMesh()->GetVertexCount(), 12u);
}

TEST_F(TextMeshTest, AFontChangedAtRunTimeShowsInTheMeshAtOnce)
{
    TextMesh& textMesh = NewTextMesh("a\nb", m_Grid);
    EXPECT_NEAR(textMesh.GetMesh()->GetBounds().m_Extent.y, 1.0f, 1e-6f);
    // Nothing is called on the text mesh here; the change has to reach it through the font. Two
    // lines at spacing 2 are 4 high, an extent of 2.
    m_Grid->SetLineSpacing(2.0f);
    m_Grid->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_NEAR(textMesh.GetMesh()->GetBounds().m_Extent.y, 2.0f, 1e-6f);
}

TEST_F(TextMeshTest, ATextTooLongForOneMeshKeepsItsFirstCharactersWithOneLine)
{
    TextMesh& textMesh = NewTextMesh("", m_Grid);
    // Capturing starts after the text mesh exists, so the count below covers only the overlong
    // SetText: one message for the whole cut, not one per dropped character.
    LogCapture log;
    textMesh.SetText(std::string(TextMeshGenerator::kMaxCharacters + 10, 'a'));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("keeps its first 16383 characters"), std::string::npos) << log.Reports()[0].message;
    // 16383 characters give 65532 vertices, so the highest index, 65531, still fits in 16 bits.
    EXPECT_EQ(textMesh.GetMesh()->GetVertexCount(), unsigned(4 * TextMeshGenerator::kMaxCharacters));
    EXPECT_EQ(textMesh.GetMesh()->GetSubMesh(0).indexCount, unsigned(6 * TextMeshGenerator::kMaxCharacters));
}

// A font reference laid out as files store it: file 0 is this one.
struct StoredTextMeshFont
{
    SInt32 m_FileID = 0;
    // Must match the file ID under which the test adds the stored font, or the old records would
    // refer to nothing.
    SInt32 m_PathID = 10;

    static const char* GetTypeString() { return "PPtr<Font>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};

// The text mesh's earlier stored forms: version 1 names its font "m_Settings", and both add their
// line spacing to the font's.
struct OldTextMesh
{
    PPtr<Halvo::GameObject> m_GameObject;
    std::string m_Text = "old";
    float m_OffsetZ = 1;
    float m_CharacterSize = 3;
    float m_LineSpacing = 0.5f;
    SInt16 m_Anchor = 4;
    SInt16 m_Alignment = 2;
    float m_TabSize = 6;
    StoredTextMeshFont m_Font;
    // Selects both the version written and the name of the font field. The test also sets 3, the
    // current version, to store values the setters are not used for, without any conversion.
    int m_Version = 2;

    static const char* GetTypeString() { return "TextMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(m_Version);
        // The order matches the live component's stored fields. The type tree and the record bytes
        // both come from this one method, so they agree with each other.
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_OffsetZ, "m_OffsetZ");
        transfer.Transfer(m_CharacterSize, "m_CharacterSize");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_Anchor, "m_Anchor");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_TabSize, "m_TabSize");
        transfer.Transfer(m_Font, m_Version == 1 ? "m_Settings" : "m_Font");
    }
};

TEST_F(TextMeshTest, TheStoredFormNamesItsFieldsInOrderAndOlderFormsAreConverted)
{
    TextMesh& live = NewTextMesh("Score", m_Grid);
    TypeTree tree;
    GenerateTypeTree(live, tree);
    EXPECT_EQ(tree.m_Type, "TextMesh");
    EXPECT_EQ(tree.m_Version, 3);
    CameraTest::ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Text", "string", -1},
        {"m_OffsetZ", "float", 0},
        {"m_CharacterSize", "float", 0},
        {"m_LineSpacing", "float", 0},
        {"m_Anchor", "SInt16", 0},
        {"m_Alignment", "SInt16", 0},
        {"m_TabSize", "float", 0},
        {"m_Font", "PPtr<Font>", 0},
    });

    OldTextMesh second;
    OldTextMesh first;
    first.m_Version = 1;
    first.m_LineSpacing = 0;
    OldTextMesh outOfRange;
    outOfRange.m_Version = 3;
    outOfRange.m_Anchor = -3;
    outOfRange.m_Alignment = 9;
    for (bool bigEndian : {false, true})
    {
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
        // The stored font's line spacing is 2: an added 0.5 is the multiple 1.25, an added 0 is 1.
        Font* storedFont = FontTest::NewGridFont("Stored");
        // An old spacing s becomes (font spacing + s) / font spacing: (2 + 0.5) / 2 = 1.25 for
        // version 2 and (2 + 0) / 2 = 1 for version 1. A font spacing other than 1 is needed to
        // tell this apart from simply adding 1.
        storedFont->SetLineSpacing(2.0f);
        TextMesh* stored = static_cast<TextMesh*>(Object::Produce(ClassID(TextMesh)));
        stored->Reset();
        stored->SetFont(storedFont);
        stored->SetText("Score");
        stored->SetLineSpacing(1.5f);
        stored->SetCharacterSize(0.25f);
        std::vector<UInt8> bytes;
        {
            AssetFileWriter writer("signs", SerializedFile::kCurrentFormatVersion, bigEndian);
            writer.AddObject(*stored, 2);
            writer.AddObject(*storedFont, 10);
            int typeID = 100;
            SInt32 fileID = 3;
            // This order fixes the file IDs: 3 is version 2, 4 is version 1 and 5 the out-of-range
            // one, as the table of reads expects. Each gets a type ID of its own because their
            // trees differ although the class is the same.
            for (OldTextMesh* old : {&second, &first, &outOfRange})
            {
                TypeTree oldTree = SerializeTest::BuildTree(*old);
                std::vector<UInt8> record = SerializeTest::WriteToBytes(*old);
                // The record is handed over as finished bytes, so the test itself swaps it, guided
                // by the tree that describes it.
                if (bigEndian)
                {
                    ASSERT_TRUE(SwapStreamToBigEndian(oldTree, record));
                }
                writer.SetType(typeID, oldTree);
                writer.AddRawObject(fileID++, SInt16(ClassID(TextMesh)), typeID++, record);
            }
            bytes = writer.Build();
        }
        // The originals go before anything is read, so what is loaded below can only come from the
        // bytes.
        DestroyObject(stored);
        DestroyObject(storedFont);
        ASSERT_TRUE(manager->LoadMemoryStream("signs", bytes.data(), int(bytes.size())));
        // Capturing begins before the objects are first looked up, so the message about the
        // out-of-range values is caught.
        LogCapture log;
        const struct
        {
            SInt32 fileID;
            const char* text;
            float characterSize;
            float lineSpacing;
            int anchor, alignment;
        } reads[] = {
            {2, "Score", 0.25f, 1.5f, 0, 0},
            {3, "old", 3, 1.25f, 4, 2},
            {4, "old", 3, 1.0f, 4, 2},
            {5, "old", 3, 0.5f, 0, 0},
        };
        std::vector<Object*> loaded;
        const int fontID = manager->GetInstanceIDFromPathAndFileID("signs", 10);
        for (const auto& r : reads)
        {
            TextMesh* read = dynamic_instanceID_cast<TextMesh*>(manager->GetInstanceIDFromPathAndFileID("signs", r.fileID));
            ASSERT_NE(read, nullptr) << r.fileID;
            loaded.push_back(read);
            const std::string what = std::to_string(r.fileID) + (bigEndian ? ", big-endian" : "");
            EXPECT_EQ(read->GetText(), r.text) << what;
            EXPECT_EQ(read->GetCharacterSize(), r.characterSize) << what;
            EXPECT_FLOAT_EQ(read->GetLineSpacing(), r.lineSpacing) << what;
            EXPECT_EQ(read->GetAnchor(), r.anchor) << what;
            EXPECT_EQ(read->GetAlignment(), r.alignment) << what;
            // Both "m_Settings" and "m_Font" must lead to the same font, the one stored under file
            // ID 10.
            EXPECT_EQ(read->GetFontReference().GetInstanceID(), fontID) << what;
            // Loading built the mesh.
            EXPECT_EQ(read->GetMesh()->GetVertexCount(), 4u * unsigned(std::string(r.text).size())) << what;
        }
        // Both bad values are reported in a single message and each is read as 0; converting the
        // older versions reports nothing.
        ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_NE(log.Reports()[0].message.find("anchor -3 and the alignment 9"), std::string::npos) << log.Reports()[0].message;
        // The font is added last so that it is destroyed after the text meshes that refer to it.
        loaded.push_back(Object::IDToPointer(fontID));
        for (Object* object : loaded)
            DestroyObject(object);
        manager.reset();
    }
}
