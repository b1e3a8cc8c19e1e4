/*
 * Builds sample asset bundles from live engine objects, packs them as web data and cleans up what
 * tests create. An ObjectMark records which objects exist, and later destroys those that appeared
 * since; the sample builder and the fixture both rely on it.
 */
#include "Tests/Misc/Support/BundleTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Tests/Support/EngineClasses.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <vector>

namespace BundleTest
{
std::vector<WebDataPackedFile> SampleBundleFiles()
{
    ObjectMark mark;
    Mesh* mesh = new Mesh(kCreateObjectDefault);
    mesh->Reset();
    mesh->SetName("Cube Mesh");
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(corners, 3);
    AssetFileWriter meshFile("CAB-mesh");
    meshFile.AddObject(*mesh, 1);
    std::vector<WebDataPackedFile> files;
    files.push_back({"CAB-mesh", meshFile.Build()});

    Halvo::GameObject& crate = CreateGameObject("Crate", "Transform", "MeshFilter", nullptr);
    // This reference crosses files: the crate goes into one file and its mesh into the other.
    crate.QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    TextAsset* readme = new TextAsset(kCreateObjectDefault);
    readme->Reset();
    readme->SetName("Readme");
    readme->SetScript("read me");
    TextAsset* first = new TextAsset(kCreateObjectDefault);
    first->Reset();
    first->SetName("First");
    TextAsset* second = new TextAsset(kCreateObjectDefault);
    second->Reset();
    second->SetName("Second");
    // The crate's file is built last but put first in the list. The repeated path is deliberate
    // and gives two objects under one name.
    files.insert(files.begin(), {"CAB-crate", BuildAssetBundleFile("CAB-crate",
        {{"assets/crate", &crate}, {"Assets/Readme.txt", readme}, {"shared/twice", first}, {"shared/twice", second}})});
    // Both files have been built by now; the writers need the objects alive until then.
    mark.DestroyNewObjects();
    return files;
}

std::vector<UInt8> SampleWebDataFile()
{
    return BuildWebDataFile(SampleBundleFiles());
}

HalvoWebStream* StreamOf(const std::vector<UInt8>& file)
{
    HalvoWebStream* stream = new HalvoWebStream();
    stream->Retain();
    stream->UpdateProgress(file.data(), file.size(), true);
    return stream;
}

ObjectMark::ObjectMark()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(ClassID(Object), &ids);
    m_Before.insert(ids.begin(), ids.end());
}

void ObjectMark::DestroyNewObjects() const
{
    // The first pass takes game objects and the second whatever is left.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<int> ids;
        Object::FindAllDerivedObjects(ClassID(Object), &ids);
        for (int id : ids)
        {
            // Destroying one object may take others in the list with it, so an id collected above
            // can have no object by now.
            Object* object = Object::IDToPointer(id);
            if (object == nullptr || m_Before.count(id) != 0)
                continue;
            if (pass == 1 || object->IsDerivedFrom(ClassID(GameObject)))
                DestroyObject(object);
        }
    }
}
}

void BundleFixture::SetUp()
{
    EnsureEngineClassesRegistered();
    // Taken after registration, so objects that registration creates count as old and survive the
    // test.
    m_Mark.reset(new BundleTest::ObjectMark());
    m_Manager.reset(new PathNamePersistentManager(0, 2));
}

void BundleFixture::TearDown()
{
    m_Mark->DestroyNewObjects();
    m_Manager.reset();
}
