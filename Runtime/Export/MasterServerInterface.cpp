/*
 * Registers the manager's class with the engine and fetches its instance from the manager context.
 */
#include "Runtime/Export/MasterServerInterface.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(MasterServerInterface)

MasterServerInterface* GetMasterServerInterface()
{
    return static_cast<MasterServerInterface*>(GetManagerFromContext(ManagerContext::kMasterServerInterface));
}
