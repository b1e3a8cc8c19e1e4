/*
 * Registers the Filter class, which has no other code here.
 */
#include "Runtime/BaseClasses/Filter.h"

IMPLEMENT_ABSTRACT_CLASS(Filter)
