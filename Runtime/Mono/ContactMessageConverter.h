#pragma once
// How a collision record reaches a script's collision handler: the physics bindings install the
// converter when the program starts; the script host calls it for a message whose data is a
// collision record and passes its result as the handler's argument. Null until installed.
#include "Runtime/Mono/MonoTypes.h"

class Collision;

typedef MonoObject* (*ContactMessageConverter)(Collision* collision);
extern ContactMessageConverter gContactMessageConverter;
