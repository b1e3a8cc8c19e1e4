#include "Runtime/Export/ExportInstalls.h"

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Export/AnimationBindings.h"
#include "Runtime/Export/DynamicsBindings.h"
#include "Runtime/Export/GUIStyleBindings.h"
#include "Runtime/Export/Generated/BindingRegistration.h"
#include "Runtime/Mono/ContactMessageConverter.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// Character controllers hand their hits to scripts as the managed records, and read back the push
// a script set in one.
void* MakeControllerHitRecord(const ControllerColliderHit& hit)
{
    return ConvertControllerColliderHitToMono(hit);
}

int ReadControllerHitPush(void* record)
{
    return ReadControllerColliderHitPush(static_cast<MonoObject*>(record));
}

// The native records scripts made that outlive the runtime's shut-down: styles and animation
// events whose handles were never finalized.
void ReleaseScriptRecords()
{
    ReleaseScriptStyleRecords();
    ReleaseScriptAnimationEvents();
}

// The script host registers the binding units before the runtime starts and, once it has gone,
// lets go of the records scripts made.
const ScriptBindingHooks kScriptBindings = {&GetBindingRegistrations, &ReleaseScriptRecords};
const ContactMessageHooks kContactMessages = {&ConvertContactToMono};
const ControllerHitScriptHooks kControllerHits = {&MakeControllerHitRecord, &ReadControllerHitPush};
}

void InstallExportIntoLowerLayers()
{
    SetScriptBindingHooks(&kScriptBindings);
    SetContactMessageHooks(&kContactMessages);
    SetControllerHitScriptHooks(&kControllerHits);
}
