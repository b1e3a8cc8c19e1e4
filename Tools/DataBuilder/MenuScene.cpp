#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/SampleScripts.h"

bool WriteMenuScene(SampleSceneAssets& assets, std::string& error)
{
    assets.builder.AddSceneObject(kMenuLevel, NewObjectAt("Main Camera", Vector3f(0.0f, 1.0f, -10.0f), "Camera"));
    Halvo::GameObject& menu = NewObjectAt("Menu", Vector3f(0.0f, 0.0f, 0.0f));
    if (AddScriptComponent(menu, "Menu", error) == nullptr)
        return false;
    assets.builder.AddSceneObject(kMenuLevel, menu);
    return true;
}
