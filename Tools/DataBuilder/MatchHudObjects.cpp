#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/GameStyles.h"
#include "Tools/DataBuilder/SampleScripts.h"

bool WriteMatchHud(SampleSceneAssets& assets, const MatchHudPictures& pictures, std::string& error)
{
    Texture2D* tab = DrawScoreBackground().NewTexture("Score Background", true);
    assets.builder.AddSceneObject(kMatchLevel, *tab);
    // Both scores stand on a tab at their player's edge, growing away from it: the top one is
    // drawn turned, so one style serves both.
    StoredStyle score = PanelStyle({tab, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)}, 7, assets.builtinFont);
    score.padding[3] = 8;
    SetSides(score.overflow, 50, 50, 36, 0);
    score.clipped = false;

    Halvo::GameObject& hud = NewObjectAt("Heads-Up Display", Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour* script = AddScriptComponent(hud, "MatchHud", error);
    if (script == nullptr || !SetScriptStyleField(*script, "bottomScoreStyle", score, error) ||
        !SetScriptStyleField(*script, "topScoreStyle", score, error) ||
        !SetScriptField(*script, "goalPicture", pictures.goal, error) ||
        !SetScriptField(*script, "bottomWinPicture", pictures.bottomWin, error) ||
        !SetScriptField(*script, "topWinPicture", pictures.topWin, error))
        return false;
    assets.builder.AddSceneObject(kMatchLevel, hud);

    // What the display reads and the goal triggers count into; a new match starts at 0 to 0.
    Halvo::GameObject& board = NewObjectAt("Score Board", Vector3f(0.0f, 0.0f, 0.0f));
    if (AddScriptComponent(board, "ScoreBoard", error) == nullptr)
        return false;
    assets.builder.AddSceneObject(kMatchLevel, board);
    return true;
}
