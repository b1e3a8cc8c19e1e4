// Linked into every program of Fuzz/, which have no test main: when a target first brings the
// classes up, the engine's libraries install into the layers below them first, as in the player.
// A program that chooses a preparation of its own in its main replaces this one.
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Tests/Support/EngineClasses.h"

namespace
{
[[maybe_unused]] const bool gPrepared = (SetEngineClassPreparation(&InstallEngineLayers), true);
}
