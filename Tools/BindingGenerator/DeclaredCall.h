#pragma once
// How the engine assembly declares an internal call of the catalogue: which managed types are
// records, and the form a call that hands records across takes. The registration tables, the
// managed declarations and the test scripts' table of record calls all follow it.
#include "Tools/BindingGenerator/InternalCallCatalogue.h"

#include <string>
#include <vector>

namespace bindings
{

// Whether a managed type is one of the engine's records (vectors, colours, matrices, joint settings
// and the like), which cross to native code as a copy of their fields.
bool IsRecord(const std::string& type);

// An internal call as the engine assembly declares it: the method the runtime binds to the row's
// name. Records never cross by value, in either direction: compiled script code hands a record to
// an internal call by the runtime's managed convention, but the runtime's invoke path
// (reflection, a delegate's DynamicInvoke) calls an internal call by the platform's C convention,
// which passes and returns small records in other registers and larger results through another
// hidden argument. So a record argument is passed by reference and a record result written through
// a trailing out-parameter; the registered function is an adapter that hands them on to the
// binding, which takes and gives them by value. The accessors of a property of a record are
// managed members of the property, and the internal calls of their names are static, the receiver
// first and the record by reference ("value").
struct DeclaredCall
{
    bool isStatic = false;
    std::string returnType;
    std::vector<Parameter> parameters; // without the receiver of an instance call
    // Bit i: the binding's parameter i (counting an instance call's receiver) is a record passed
    // by reference.
    unsigned recordParameters = 0;
    // The binding's record result is written through the trailing out-parameter.
    bool recordResult = false;

    bool Adapted() const { return recordParameters != 0 || recordResult; }
};
DeclaredCall DeclareInternalCall(const InternalCall& call);

// A property accessor of a record type: the getter gives one, the setter takes one.
bool IsRecordAccessor(const InternalCall& call);

// An out-parameter's name that no parameter of the call has.
std::string FreeName(const std::vector<Parameter>& parameters, std::string name);

// Whether the text begins with the prefix.
bool StartsWith(const std::string& text, const char* prefix);

} // namespace bindings
