#pragma once
// Shows a text as 3D geometry in the scene: it owns a mesh of one textured quad per character,
// laid out with its font, and hands it to the mesh renderer on its game object, which draws it
// with the renderer's materials. The mesh is rebuilt when the text changes, when the component
// is loaded and when a font changes at run time.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <string>

class Font;
class Mesh;

class TextMesh : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(TextMesh, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit TextMesh(ObjectCreationMode mode);
    ~TextMesh() override;

    // Registers the class's message handlers.
    static void InitializeClass();

    void Reset() override;
    // Takes older stored forms' line spacing to a multiple and out-of-range anchors and
    // alignments to 0 (one line naming the component), hands the mesh to the renderer and
    // rebuilds it.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const std::string& GetText() const { return m_Text; }
    // Rebuilds the mesh unless the text is the same.
    void SetText(const std::string& text);
    // The font, else the built-in font (null when that cannot be loaded either).
    Font* GetFont() const;
    PPtr<Font> GetFontReference() const { return m_Font; }
    // These take effect at the next rebuild.
    void SetFont(PPtr<Font> font) { m_Font = font; }
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float z) { m_OffsetZ = z; }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = SInt16(alignment); }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = SInt16(anchor); }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }

    // The text's own mesh (hidden, never saved), made on first need.
    Mesh* GetMesh();

    // Lays the text out into the mesh.
    void ApplyToMesh();
    // Gives the mesh to the game object's mesh renderer, when the component is active.
    void SetupMeshRenderer();
    // Handler of the added-component message: a renderer added after the text gets its mesh.
    void DidAddComponent(Halvo::Component*);

    // How many times the mesh was rebuilt.
    int GetRebuildCount() const { return m_RebuildCount; }

private:
    void GiveMeshToRenderer();

    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ;
    SInt16 m_Alignment;
    SInt16 m_Anchor;
    float m_CharacterSize;
    float m_LineSpacing;
    float m_TabSize;
    PPtr<Mesh> m_Mesh;
    // Read from a stored form whose line spacing was added to the font's.
    bool m_LineSpacingIsAddition;
    int m_RebuildCount;
};
