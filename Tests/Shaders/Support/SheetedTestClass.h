#pragma once
// A test-only class that keeps stored property values as a material does, for asset files that
// carry property sheets.
#include "Runtime/Shaders/HalvoPropertySheet.h"
#include "Tests/Serialize/Support/AssetTestClasses.h"

namespace AssetTest
{
enum
{
    kSheetedClassID = 4056,
};

// Stored property values, as a material keeps them. On awakening it does with them what a
// material does for a shader declaring a 2D texture, a texture of any dimension, a colour and a
// float: repairs textures of the wrong dimension, fills a runtime sheet and stores its defaults.
class Sheeted : public NamedObject
{
public:
    typedef NamedObject Super;
    explicit Sheeted(ObjectCreationMode mode) : NamedObject(mode) { LiveObjects().insert(this); }
    ~Sheeted() override { LiveObjects().erase(this); }

    int GetClassID() const override { return kSheetedClassID; }
    static Object* Produce(ObjectCreationMode mode) { return new Sheeted(mode); }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    DECLARE_OBJECT_SERIALIZE()

    HalvoPropertySheet m_SavedProperties;
    // What awakening found: whether a texture was cleared, and what the runtime sheet holds.
    bool m_ClearedTexture = false;
    int m_RuntimeTextureIDs[2] = {0, 0};
};

// Registers the class with the other test classes, once.
void RegisterSheetedClass();
}
