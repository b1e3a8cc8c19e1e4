#pragma once
// The test scripts' table of the internal calls whose arguments or result hold a record (or that
// a record receives): for each, the member as scripts reach it, written as compiled calls of it
// (plain, through an open delegate and through a closed one) beside what reflection needs to find
// it, so that the tests can call it every way and compare with the plain call.
#include "Tools/BindingGenerator/InternalCallCatalogue.h"

#include <string>
#include <vector>

namespace bindings
{

// The C# source of the table (class RecordCallCases of the test scripts). Expects a catalogue that
// passed CheckCatalogue.
std::string WriteRecordCallCases(const std::vector<InternalCall>& calls);

} // namespace bindings
