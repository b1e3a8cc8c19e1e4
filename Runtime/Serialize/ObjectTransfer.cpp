/*
 * Derives a type tree by running a live object's own transfer through a recording proxy.
 */
#include "Runtime/Serialize/ObjectTransfer.h"

void GenerateTypeTree(Object& object, TypeTree& tree, int flags)
{
    tree.Reset();
    const Object::RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    ProxyTransfer proxy(tree, flags, &object, rtti ? rtti->size : 0);
    object.VirtualRedirectTransfer(proxy);
}
