#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Game/GameTexts.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/FontBaker.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/GameStyles.h"
#include "Tools/DataBuilder/SampleScripts.h"

namespace
{
// Drawn 1:1 or stretched between their borders: never wrapped into their opposite edges.
Texture2D* AddMenuPicture(SampleSceneAssets& assets, const Picture& picture, const char* name)
{
    Texture2D* texture = picture.NewTexture(name);
    texture->SetWrapMode(kTexWrapClamp);
    assets.builder.AddSceneObject(kMenuLevel, *texture);
    return texture;
}
}

bool WriteMenuScene(SampleSceneAssets& assets, std::string& error)
{
    assets.builder.AddSceneObject(kMenuLevel, NewObjectAt("Main Camera", Vector3f(0.0f, 1.0f, -10.0f), "Camera"));

    BakedFont titleFont;
    if (!BakeFont(kBuiltinFontSourceFile, kMenuTitlePixelSize, titleFont, error))
        return false;
    Texture2D* background = AddMenuPicture(assets, DrawMenuBackground(titleFont, GameTexts::kGameTitle), "Menu Background");
    Texture2D* button = AddMenuPicture(assets, DrawButtonBackground(kButtonUp), "Button");
    Texture2D* pressed = AddMenuPicture(assets, DrawButtonBackground(kButtonPressed), "Button Pressed");
    Texture2D* panel = AddMenuPicture(assets, DrawHelpPanel(), "Help Panel");

    // Dark words on the golden button, light ones while it is held. A finger that lifts leaves the
    // pointer over the button: hovering looks like resting.
    StoredStyle buttonStyle;
    buttonStyle.normal = {button, ColorRGBAf(0.27f, 0.16f, 0.02f, 1.0f)};
    buttonStyle.hover = buttonStyle.normal;
    buttonStyle.active = {pressed, ColorRGBAf(1.0f, 0.95f, 0.84f, 1.0f)};
    for (int side = 0; side < 4; ++side)
    {
        buttonStyle.border[side] = kPanelBorder;
        buttonStyle.padding[side] = 6;
    }
    buttonStyle.alignment = 4;
    buttonStyle.font = assets.builtinFont;
    // The help text is centred on its point, on a panel reaching well around it.
    StoredStyle helpStyle;
    helpStyle.normal = {panel, ColorRGBAf(0.95f, 0.97f, 0.92f, 1.0f)};
    for (int side = 0; side < 4; ++side)
        helpStyle.border[side] = kPanelBorder;
    const int helpOverflow[4] = {136, 136, 58, 58};
    std::copy(helpOverflow, helpOverflow + 4, helpStyle.overflow);
    helpStyle.alignment = 4;
    helpStyle.clipped = false;
    helpStyle.font = assets.builtinFont;

    Halvo::GameObject& menu = NewObjectAt("Menu", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* mainMenu = AddScriptComponent(menu, "MainMenu", error);
    if (mainMenu == nullptr || !SetScriptField(*mainMenu, "background", background, error) ||
        !SetScriptStyleField(*mainMenu, "buttonStyle", buttonStyle, error) || !SetScriptStyleField(*mainMenu, "helpStyle", helpStyle, error))
        return false;
    // The engine tests' showcase also has the menu say when it loads and where touches land.
    if (assets.showcase && AddScriptComponent(menu, "Menu", error) == nullptr)
        return false;
    assets.builder.AddSceneObject(kMenuLevel, menu);
    return true;
}
