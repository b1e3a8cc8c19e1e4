#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/SampleScripts.h"

bool WriteStartupScene(SampleSceneAssets& assets, std::string& error)
{
    // The device is set up before the menu asks anything of the screen or the fingers; both run
    // at the first frame's start, the menu loading at its end.
    Halvo::GameObject& startup = NewObjectAt("Startup", Vector3f(0.0f, 0.0f, 0.0f));
    if (AddScriptComponent(startup, "DeviceSetup", error) == nullptr || AddScriptComponent(startup, "StartupLoader", error) == nullptr)
        return false;
    assets.builder.AddSceneObject(kStartupLevel, startup);
    return true;
}
