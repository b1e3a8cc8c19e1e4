/*
 * Lays a text out into a mesh of its own and gives that mesh to the mesh renderer on the same game
 * object. The rebuild copies the settings into a layout generator, lets it fill temporary vertex
 * and index arrays, and moves the result into the mesh, which is made on first need. Awakening
 * first brings loaded values into their present form and only then rebuilds, since the layout
 * reads them. Changing the text rebuilds at once, while Reset leaves the existing geometry until
 * the next rebuild.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <vector>

IMPLEMENT_OBJECT_CLASS_FULL(TextMesh, TextMesh, false, &TextMesh::InitializeClass, nullptr)

namespace
{
// The built-in font, kept by identifier so a torn-down world's font is loaded again.
PPtr<Font> s_TextMeshBuiltinFont;
}

TextMesh::TextMesh(ObjectCreationMode mode)
    : Halvo::Component(mode)
    , m_OffsetZ(0.0f)
    , m_Alignment(0)
    , m_Anchor(0)
    , m_CharacterSize(1.0f)
    , m_LineSpacing(1.0f)
    , m_TabSize(4.0f)
    , m_LineSpacingIsAddition(false)
    , m_RebuildCount(0)
{
}

TextMesh::~TextMesh()
{
    // The component made this mesh, so it also destroys it; the renderer was only given it to
    // share.
    DestroyObject(dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID()));
}

void TextMesh::InitializeClass()
{
    REGISTER_MESSAGE(TextMesh, Halvo::kDidAddComponent, DidAddComponent, Halvo::Component*);
    // The first stored form kept the font under another name.
    RegisterAllowNameConversion("TextMesh", "m_Settings", "m_Font");
}

void TextMesh::Reset()
{
    Super::Reset();
    m_Text.clear();
    m_Font = PPtr<Font>();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(m_Text);
    TRANSFER(m_OffsetZ);
    TRANSFER(m_CharacterSize);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_Anchor);
    TRANSFER(m_Alignment);
    TRANSFER(m_TabSize);
    TRANSFER(m_Font);
    // The first two stored forms added their line spacing to the font's, which awakening turns
    // into a multiple once the font is there.
    if (transfer.IsOldVersion(1) || transfer.IsOldVersion(2))
        m_LineSpacingIsAddition = true;
}

IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_LineSpacingIsAddition)
    {
        // The flag is cleared so that the conversion runs once for each read. A later awakening
        // would otherwise take the finished multiple for an addition and convert it again.
        m_LineSpacingIsAddition = false;
        m_LineSpacing = LineSpacingFactorFromAddition(GetFont(), m_LineSpacing);
    }
    // Only values from disk are checked here, and before the rebuild below, which places the text
    // by them.
    if ((mode & kDidLoadFromDisk) != 0)
        ClampStoredAnchorAndAlignment(*this, "text mesh", m_Anchor, m_Alignment);
    SetupMeshRenderer();
    ApplyToMesh();
}

void TextMesh::SetText(const std::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

Font* TextMesh::GetFont() const
{
    if (Font* font = dynamic_instanceID_cast<Font*>(m_Font.GetInstanceID()))
        return font;
    // The reference gives null once the font it names is gone, and the font is then loaded afresh.
    // After a failed load the next call tries again.
    Font* builtin = s_TextMeshBuiltinFont;
    if (builtin == nullptr)
    {
        builtin = LoadBuiltinFont();
        s_TextMeshBuiltinFont = builtin;
    }
    return builtin;
}

Mesh* TextMesh::GetMesh()
{
    Mesh* mesh = dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID());
    if (mesh == nullptr)
    {
        mesh = new Mesh(kCreateObjectDefault);
        mesh->Reset();
        mesh->SetName("TextMesh");
        mesh->SetHideFlags(13);
        m_Mesh = mesh;
    }
    return mesh;
}

void TextMesh::GiveMeshToRenderer()
{
    // Without a mesh renderer nothing happens, and no mesh is made on this path.
    if (MeshRenderer* renderer = QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(GetMesh());
}

void TextMesh::SetupMeshRenderer()
{
    if (IsActive())
        GiveMeshToRenderer();
}

void TextMesh::DidAddComponent(Halvo::Component*)
{
    SetupMeshRenderer();
}

void TextMesh::ApplyToMesh()
{
    ++m_RebuildCount;
    Font* font = GetFont();
    TextMeshGenerator generator;
    generator.SetFont(font);
    generator.SetText(m_Text);
    // Each character takes four vertices and the indices have 16 bits, so the text is cut before
    // the arrays are sized from its length.
    if (generator.LimitToIndexRange())
        ErrorStringObject(Format("The text mesh '%s' is too long for one mesh: it keeps its first %d characters.", EscapeForLog(GetName()).c_str(),
                              int(TextMeshGenerator::kMaxCharacters)),
            this);
    generator.SetOffsetZ(m_OffsetZ);
    generator.SetAlignment(m_Alignment);
    generator.SetAnchor(m_Anchor);
    generator.SetLineSpacing(m_LineSpacing);
    // Rectangle fonts are measured in pixels: ten of them make a unit.
    const float characterSize = font != nullptr && !font->IsGridFont() ? m_CharacterSize * 0.1f : m_CharacterSize;
    // With a rectangle font and a character size of 1 this is 0.1, so a character 20 pixels wide
    // becomes 2 units wide.
    generator.SetCharacterSize(characterSize);
    // The stored tab size counts the font's tab widths, while the generator wants a distance. A
    // tab size of 4, a tab width of 5 and a scaled character size of 0.1 give stops 2 units apart.
    // Without a font the distance is 0, and tabs do not move the pen.
    generator.SetTabSize(m_TabSize * (font != nullptr ? font->GetTabWidth() : 0.0f) * characterSize);

    // Unlike SetupMeshRenderer, this does not ask whether the component is active.
    GiveMeshToRenderer();
    Mesh* mesh = GetMesh();
    mesh->Clear();
    const size_t units = size_t(generator.GetTextLength());
    // Sized for the largest case, four vertices and six indices for each text unit. Whitespace
    // writes no indices, so the counts that come back can be smaller, and only they say how much
    // of the arrays is filled.
    std::vector<TextMeshGenerator::Vertex> vertices(units * 4);
    std::vector<UInt16> indices(units * 6);
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);

    std::vector<Vector3f> positions(static_cast<size_t>(vertexCount));
    std::vector<Vector2f> uvs(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
    {
        // The generator interleaves positions and texture coordinates, while the mesh takes each
        // as an array of its own.
        positions[size_t(i)] = vertices[size_t(i)].position;
        uvs[size_t(i)] = vertices[size_t(i)].uv;
    }
    mesh->SetVertices(positions.data(), unsigned(vertexCount));
    mesh->SetUV(uvs.data(), vertexCount);
    // The box comes from the layout, measured from line lengths and line steps rather than from
    // the vertices.
    mesh->SetBounds(bounds);
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(indices.data(), unsigned(indexCount), 0, false);
    mesh->SetChannelsDirty(true, true);
}
