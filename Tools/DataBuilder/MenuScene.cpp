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

bool WriteMenuScene(SampleSceneAssets& assets, std::string& error)
{
    assets.builder.AddSceneObject(kMenuLevel, NewObjectAt("Main Camera", Vector3f(0.0f, 1.0f, -10.0f), "Camera"));

    BakedFont titleFont;
    if (!BakeFont(kBuiltinFontSourceFile, kMenuTitlePixelSize, titleFont, error))
        return false;
    auto store = [&assets](const Picture& picture, const char* name) {
        Texture2D* texture = picture.NewTexture(name, true);
        assets.builder.AddSceneObject(kMenuLevel, *texture);
        return texture;
    };
    Texture2D* background = store(DrawMenuBackground(titleFont, GameTexts::kGameTitle), "Menu Background");
    Texture2D* button = store(DrawButtonBackground(kButtonUp), "Button");
    Texture2D* pressed = store(DrawButtonBackground(kButtonPressed), "Button Pressed");
    Texture2D* panel = store(DrawHelpPanel(), "Help Panel");

    // Dark words on the golden button, light ones while it is held. A finger that lifts leaves the
    // pointer over the button: hovering looks like resting.
    StoredStyle buttonStyle = PanelStyle({button, ColorRGBAf(0.27f, 0.16f, 0.02f, 1.0f)}, 4, assets.builtinFont);
    buttonStyle.hover = buttonStyle.normal;
    buttonStyle.active = {pressed, ColorRGBAf(1.0f, 0.95f, 0.84f, 1.0f)};
    SetSides(buttonStyle.padding, 6, 6, 6, 6);
    // The help text is centred on its point, on a panel reaching well around it.
    StoredStyle helpStyle = PanelStyle({panel, ColorRGBAf(0.95f, 0.97f, 0.92f, 1.0f)}, 4, assets.builtinFont);
    SetSides(helpStyle.overflow, 136, 136, 58, 58);
    helpStyle.clipped = false;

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
