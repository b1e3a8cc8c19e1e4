#pragma once
// How a collision record reaches a script's collision handler: the physics bindings install the
// converter; the script host calls it for a message whose data is a collision record and passes
// its result as the handler's argument. By default there is no managed collision (null).
#include "Runtime/Mono/MonoTypes.h"

class Collision;

struct ContactMessageHooks
{
    MonoObject* (*convertContact)(Collision* collision);
};
// Null puts the default back.
void SetContactMessageHooks(const ContactMessageHooks* hooks);
const ContactMessageHooks& GetContactMessageHooks();
