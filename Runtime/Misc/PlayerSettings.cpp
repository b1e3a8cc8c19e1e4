/*
 * Gives the settings their defaults, passes them through serialization and repairs the two names.
 * The constructor runs Reset, a load may then replace the values through Transfer, and
 * AwakeFromLoad and CheckConsistency both end in RepairNames. Other code reaches the object
 * through GetPlayerSettings.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

IMPLEMENT_CLASS(PlayerSettings)

namespace
{
const char* const kDefaultCompanyName = "YourCompanyName";
// The name the engine's own player carries; content that kept it gets the folder's name instead.
const char* const kEnginePlayerName = "HalvoPlayer";

std::string CurrentFolderName()
{
    return GetLastPathNameComponent(File::GetCurrentDirectory());
}
}

PlayerSettings::PlayerSettings(ObjectCreationMode mode)
    : GlobalGameManager(mode)
{
    // The number and flag members have no initialisers, so this call is what gives them defined
    // values.
    Reset();
}

void PlayerSettings::Reset()
{
    m_CompanyName = kDefaultCompanyName;
    // Depends on the working directory at the moment of the call.
    m_ProductName = CurrentFolderName();
    m_DefaultScreenWidth = 1024;
    m_DefaultScreenHeight = 768;
    m_DefaultWebScreenWidth = 600;
    m_DefaultWebScreenHeight = 450;
    m_DisplayResolutionDialog = 1;
    m_DefaultIsFullScreen = false;
    m_UseAlphaInDashboard = false;
    m_RunInBackground = false;
    m_CaptureSingleScreen = false;
    m_FirstStreamedLevelWithResources = 0;
    m_RebuildLibraryVersion = 0;
    m_ForwardCompatibleVersion = 22;
    m_StandardAssetsVersion = 0;
}

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The strings are separate from the member names, and some differ, as with
    // m_RebuildLibraryVersion below; renaming a member should leave its string alone.
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultWebScreenWidth, "defaultWebScreenWidth");
    transfer.Transfer(m_DefaultWebScreenHeight, "defaultWebScreenHeight");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_UseAlphaInDashboard, "useAlphaInDashboard");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    // Closes the run of four bools before the next integers; a bool added to that run belongs
    // above this call.
    transfer.Align();
    transfer.Transfer(m_FirstStreamedLevelWithResources, "firstStreamedLevelWithResources");
    transfer.Transfer(m_RebuildLibraryVersion, "halvoRebuildLibraryVersion");
    transfer.Transfer(m_ForwardCompatibleVersion, "halvoForwardCompatibleVersion");
    transfer.Transfer(m_StandardAssetsVersion, "halvoStandardAssetsVersion");
}

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RepairNames();
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    RepairNames();
}

void PlayerSettings::RepairNames()
{
    if (m_CompanyName.empty())
        m_CompanyName = kDefaultCompanyName;
    // The match is exact and case-sensitive. With a current folder called Racer, both "" and
    // "HalvoPlayer" become "Racer", while "halvoplayer" is kept.
    if (m_ProductName.empty() || m_ProductName == kEnginePlayerName)
        m_ProductName = CurrentFolderName();
}

void PlayerSettings::SetRunInBackground(bool run)
{
    // Setting the value it already has does not mark the object dirty.
    if (m_RunInBackground == run)
        return;
    m_RunInBackground = run;
    SetDirty();
}

PlayerSettings* GetPlayerSettings()
{
    // The cast is unchecked: it relies on this slot holding a PlayerSettings. A null pointer stays
    // null.
    return static_cast<PlayerSettings*>(GetManagerFromContext(ManagerContext::kPlayerSettings));
}
