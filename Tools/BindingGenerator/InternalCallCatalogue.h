#pragma once
// The catalogue of internal calls: one row per managed name the engine registers with the managed
// runtime, read from Runtime/Export/InternalCalls.tsv. The generator writes the registration tables
// and the engine assembly's declarations from it; the checks keep the file honest.
#include <cstddef>
#include <string>
#include <vector>

namespace bindings
{

// A binding unit: its registration function's name and how many calls it registers. Listed in the
// order start-up runs them.
struct BindingUnitShape
{
    const char* name;
    size_t callCount;
};
const std::vector<BindingUnitShape>& GetBindingUnitShapes();

struct Parameter
{
    std::string modifier; // "", "ref" or "out"
    std::string type;     // a managed type name, or "?" while unknown
    std::string name;
};

// "Return(Type name, ref Type name, out Type name)"; "?" wherever the row does not know yet.
struct Signature
{
    bool known = false; // every type written down, so declarations can be generated
    std::string returnType;
    std::vector<Parameter> parameters;
    bool variadic = false;
};
bool ParseSignature(const std::string& text, Signature& signature, std::string& error);

struct InternalCall
{
    std::string unit;
    std::string managedName; // "HalvoEngine.Class::member"
    std::string className;
    std::string member;
    std::string native;
    bool isStatic = false;
    std::string signatureText;
    Signature signature;
    bool declared = false; // the engine assembly itself declares it (the test flavour declares every call)
    std::string owner; // the engine area that builds it ("physics-joints"); data only, never generated
    std::string header; // empty while the call is not built
    // "none": the call neither blocks nor calls back into managed code, so the runtime's wrapper
    // calls it without switching the thread into and out of the collector-safe state ("gc-safe").
    bool withoutTransition = false;
    int line = 0;

    bool IsBuilt() const { return !header.empty(); }
};

// Reads the file; false with the first problem's line when a row cannot be read at all.
bool ReadCatalogue(const std::string& path, std::vector<InternalCall>& calls, std::string& error);
bool ParseCatalogue(const std::string& text, std::vector<InternalCall>& calls, std::string& error);

// Every way the rows break the registration: units out of order or of the wrong size, names that
// are malformed or repeated, native functions that are not plain identifiers or are repeated,
// built rows without a complete signature, owners that are no area name. Empty when the catalogue is sound.
std::vector<std::string> CheckCatalogue(const std::vector<InternalCall>& calls);

} // namespace bindings
