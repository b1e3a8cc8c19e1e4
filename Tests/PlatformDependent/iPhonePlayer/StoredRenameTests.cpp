// The field renames the engine's classes register when they initialise, so that the converting
// reader fills today's fields from files older builds wrote.
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// Both global tables are filled as the classes initialise, so the call that builds them has to
// stay ahead of the lookups. The test only reads the tables and registers nothing itself.
TEST(StoredRenames, EveryClassRegistersTheOldNamesOfItsFields)
{
    EnsureMessageHandlersBuilt();
    // The key is the class with the current field name, and the old name is looked for in the set
    // stored under it. A rename belongs to one class: m_LodMesh needs a row for MeshFilter and
    // another for SkinnedMeshRenderer.
    const struct
    {
        const char* className;
        const char* oldName;
        const char* currentName;
    } renames[] = {
        {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
        {"Camera", "is ortho graphic", "orthographic"},
        {"RenderSettings", "m_Ambient", "m_AmbientLight"},
        {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
        {"MeshFilter", "m_LodMesh", "m_Mesh"},
        {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
        {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
        {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
        {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
        {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
        {"TextMesh", "m_Settings", "m_Font"},
    };
    for (const auto& rename : renames)
    {
        AllowNameConversion::const_iterator found = gAllowNameConversion.find(std::make_pair(rename.className, rename.currentName));
        // A missing key ends the test here, because the next line dereferences the iterator. A
        // missing old name only fails its row.
        ASSERT_NE(found, gAllowNameConversion.end()) << rename.className << "." << rename.currentName;
        EXPECT_EQ(found->second.count(rename.oldName), 1u) << rename.className << "." << rename.oldName;
    }
    bool lodMeshAlias = false;
    // Entries are C strings, so their text is compared rather than their pointers.
    for (AllowTypeNameConversions::const_iterator it = gAllowTypeNameConversions.begin(); it != gAllowTypeNameConversions.end(); ++it)
        lodMeshAlias = lodMeshAlias || (std::strcmp(it->first, "PPtr<LodMesh>") == 0 && std::strcmp(it->second, "PPtr<Mesh>") == 0);
    EXPECT_TRUE(lodMeshAlias);
}
