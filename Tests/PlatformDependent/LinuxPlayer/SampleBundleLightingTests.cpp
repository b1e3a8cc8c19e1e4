// The showcase scene's camera and sun in the bundle the data builder writes, loaded the way the
// player loads its first scene.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Walks the ids of the live game objects and stops at the first with this name. The result is null
// both when no object has the name and when that object has no T, and a later object of the same
// name is not tried, so callers need names that are unique in the scene.
template <class T>
T* FindComponentOn(const std::string& gameObjectName)
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(ClassID(GameObject), &ids);
    for (int id : ids)
    {
        // An id is turned into a pointer only here, and one that gives no object is passed over.
        Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(Object::IDToPointer(id));
        if (gameObject != nullptr && gameObject->GetName() == gameObjectName)
            return gameObject->QueryComponent<T>();
    }
    return nullptr;
}
}

TEST(SampleBundleLighting, TheStartupCameraTakesThePortraitWindowAndTheSunIsWorkedOut)
{
    OpenedSampleBundle bundle({"--showcase"});
    ASSERT_TRUE(bundle.IsOpen()) << bundle.GetBuilderOutput();
    {
        // Capturing starts before the level loads, so that the count at the end covers messages
        // from loading too.
        LogCapture log;
        ASSERT_EQ(bundle.LoadFirstLevel(), "");

        Camera* camera = FindComponentOn<Camera>("Main Camera");
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->IsImplicitAspect());
        // The aspect is width over height, about 0.667 for this upright window. It has to follow
        // from the window, as the check above wants it not to be set explicitly.
        EXPECT_FLOAT_EQ(camera->GetAspect(), 320.0f / 480.0f);
        EXPECT_EQ(camera->GetScreenViewportRect(), Rectf(0, 0, 320, 480));
        EXPECT_TRUE(camera->IsValidToRender());

        Light* sun = FindComponentOn<Light>("Directional Light");
        ASSERT_NE(sun, nullptr);
        EXPECT_EQ(sun->GetType(), int(Light::kLightDirectional));
        EXPECT_EQ(sun->GetKeyword(), Light::kKeywordDirectional);
        // Lit with the scene's ambient, its default grey.
        const ColorRGBAf colour = kSampleSunColor * kSampleSunIntensity;
        const Varnix::GlobalPropertySheet& sheet = sun->GetPropertySheet();
        // The intensity is already multiplied into the colour that shaders get, so they must not
        // apply it again.
        const Vector4f& lightColour = sheet.GetVector(Varnix::FastPropertyName("_LightColor0"));
        EXPECT_FLOAT_EQ(lightColour.x, colour.r);
        EXPECT_FLOAT_EQ(lightColour.y, colour.g);
        EXPECT_FLOAT_EQ(lightColour.z, colour.b);
        EXPECT_FLOAT_EQ(lightColour.w, colour.a);
        const Vector4f& diffuse = sheet.GetVector(Varnix::FastPropertyName("_LightHackedDiffuse0"));
        EXPECT_NEAR(diffuse.x, colour.r, 1e-6f);
        EXPECT_NEAR(diffuse.y, colour.g, 1e-6f);
        EXPECT_NEAR(diffuse.z, colour.b, 1e-6f);
        EXPECT_NEAR(diffuse.w, 0.2f, 1e-6f);
        // It shines down and away from the camera, onto the pitch.
        const Matrix4x4f* lightToWorld = sheet.GetMatrix(Varnix::FastPropertyName("_Light2World0"));
        ASSERT_NE(lightToWorld, nullptr);
        // The light shines along its own +z axis. Tilted down by an angle t, that axis has y =
        // -sin t and z = cos t in the world: 30 degrees would give -0.5 and about 0.866.
        const Vector3f forward = lightToWorld->MultiplyVector3(Vector3f(0, 0, 1));
        EXPECT_NEAR(forward.y, -std::sin(kSampleSunTilt), 1e-5f);
        EXPECT_NEAR(forward.z, std::cos(kSampleSunTilt), 1e-5f);
        ASSERT_NE(GetRenderSettings(), nullptr);
        // The sun is the only light registered, so nothing else adds to the values checked above.
        EXPECT_EQ(GetRenderSettings()->GetLights().size(), 1u);
        // The scene's stored render settings hold what a new scene's do.
        EXPECT_EQ(GetRenderSettings()->GetAmbientLight(), RenderSettings::kDefaultAmbientLight);
        EXPECT_FALSE(GetRenderSettings()->GetUseFog());
        // The message is read only when the check fails, and then there is at least one, so the
        // index is valid.
        EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
    }
}
