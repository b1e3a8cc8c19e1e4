#pragma once
// Stored particle settings come from files and scripts: a float that is not a finite number would
// spread through every particle it touches and end up converted into a count or an index.
#include <string>

class Object;

// Sets every float field of the object's stored form that is not a finite number to 0, found
// through the class's own stored layout (array contents, such as a curve's keys, are left to
// their own checks). Returns the names of the top-level fields changed, separated by ", ";
// empty when all were finite.
std::string ZeroNonFiniteStoredFloats(Object& object);

// The same, and one error line naming the object and the fields when any changed.
void ZeroNonFiniteSettingsLogged(Object& object, const char* what);
