/*
 * Keeps the collision converter in a layer over a default table, whose own converter returns null,
 * so convertContact can be called before any installation.
 */
#include "Runtime/Mono/ContactMessageConverter.h"

#include "Runtime/Utilities/LayerHook.h"

namespace
{
MonoObject* ConvertNoContact(Collision*)
{
    return nullptr;
}

const ContactMessageHooks kNoContacts = {&ConvertNoContact};
LayerHook<ContactMessageHooks> gContactMessages(kNoContacts);
}

void SetContactMessageHooks(const ContactMessageHooks* hooks)
{
    gContactMessages.Install(hooks);
}

const ContactMessageHooks& GetContactMessageHooks()
{
    return gContactMessages.Get();
}
