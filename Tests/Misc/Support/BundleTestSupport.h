#pragma once
// Web data files holding asset bundles, made through the asset writer, and a fixture with a
// persistent manager of its own for mounting them; every object a test leaves is destroyed, game
// objects first, before the manager goes.
#include "Runtime/Misc/HalvoWebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/AssetWriter/WebDataFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace BundleTest
{
// The sample bundle's files: "CAB-crate" holds the bundle (main asset "Crate", a game object whose
// mesh filter uses the mesh of "CAB-mesh"; "Readme", a text asset; and two entries under
// "shared/twice"), "CAB-mesh" a mesh named "Cube Mesh". The live objects are destroyed.
std::vector<WebDataPackedFile> SampleBundleFiles();
std::vector<UInt8> SampleWebDataFile();

// A stream fed the whole file; the caller owns one reference.
HalvoWebStream* StreamOf(const std::vector<UInt8>& file);

// Destroys the objects alive now that were not at the mark, game objects first.
class ObjectMark
{
public:
    ObjectMark();
    void DestroyNewObjects() const;

private:
    std::set<int> m_Before;
};
}

class BundleFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    PersistentManager& Manager() { return *m_Manager; }

private:
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::unique_ptr<BundleTest::ObjectMark> m_Mark;
};
