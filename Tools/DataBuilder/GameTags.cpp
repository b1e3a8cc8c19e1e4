/*
 * Registers the game's tags and finger layer, leaving names that already have a number alone.
 */
#include "Tools/DataBuilder/GameAssets.h"

#include "Game/GameTexts.h"
#include "Runtime/BaseClasses/TagManager.h"

void RegisterGameTagsAndLayers()
{
    const char* const tags[] = {GameTexts::kBallTag, GameTexts::kFirstImpactTag, GameTexts::kSecondImpactTag};
    for (unsigned i = 0; i < sizeof(tags) / sizeof(tags[0]); ++i)
    {
        // A skipped tag still uses up its number: the third is kFirstUserTag + 2 either way.
        if (StringToTag(tags[i]) < 0)
            RegisterTag(unsigned(kFirstUserTag) + i, tags[i]);
    }
    if (StringToLayer(GameTexts::kFingerLayer) < 0)
        RegisterLayer(kFingerSurfaceLayer, GameTexts::kFingerLayer);
}
