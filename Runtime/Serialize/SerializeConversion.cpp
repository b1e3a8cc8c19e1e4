/*
 * Fills the conversion tables that SafeBinaryRead draws on when a stored field's type differs from
 * the type the code asks for. InitializeStdConverters registers pairs of type names accepted for
 * each other, then converter functions keyed by a stored and a code type name. The templates above
 * it expand the integral converters as a ten by ten grid, each entry pointing at
 * StdTemplateConversionFunction::Convert.
 */
#include "Runtime/Serialize/SerializeConversion.h"

namespace
{
template <class From, class To>
void Register(const char* from, const char* to)
{
    // The strings are the lookup key and the template arguments fix the machine types, so the two
    // must agree: Convert casts its target pointer to To without a check.
    RegisterConverter(from, to, &StdTemplateConversionFunction<From, To>::Convert);
}

// One converter from the stored type to each of the ten integral code types.
template <class From>
void RegisterIntegralFrom(const char* from)
{
    // SInt32 and int are one C++ type but two names in stored trees, so both need an entry.
    Register<From, SInt32>(from, "SInt32");
    Register<From, UInt32>(from, "UInt32");
    Register<From, int>(from, "int");
    Register<From, unsigned int>(from, "unsigned int");
    Register<From, UInt16>(from, "UInt16");
    Register<From, SInt16>(from, "SInt16");
    Register<From, UInt8>(from, "UInt8");
    Register<From, SInt8>(from, "SInt8");
    Register<From, char>(from, "char");
    // Bool takes any nonzero value as true, so 256 becomes true, where a cast to UInt8 would give
    // 0.
    Register<From, bool>(from, "bool");
}
}

void InitializeStdConverters()
{
    RegisterAllowTypeNameConversion("PPtr<TransformComponent>", "PPtr<Transform>");
    RegisterAllowTypeNameConversion("PPtr<FileTexture>", "PPtr<Texture2D>");
    RegisterAllowTypeNameConversion("PPtr<FileTexture>", "PPtr<Texture>");
    RegisterAllowTypeNameConversion("PPtr<Animation>", "PPtr<AnimationClip>");
    RegisterAllowTypeNameConversion("PPtr<GOComponent>", "PPtr<Component>");
    RegisterAllowTypeNameConversion("PPtr<Script>", "PPtr<TextAsset>");
    RegisterAllowTypeNameConversion("UniqueIdentifier", "GUID");
    // Vector2f visits x and y, names that Vector3f has too.
    RegisterAllowTypeNameConversion("Vector3f", "Vector2f");
    RegisterAllowTypeNameConversion("vector_set", "set");
    RegisterAllowTypeNameConversion("vector_map", "map");
    RegisterAllowTypeNameConversion("set", "vector");
    RegisterAllowTypeNameConversion("list", "vector");
    RegisterAllowTypeNameConversion("deque", "vector");

    // No pair links a floating type with an integral one.
    Register<float, double>("float", "double");
    Register<double, float>("double", "float");

    RegisterIntegralFrom<SInt32>("SInt32");
    RegisterIntegralFrom<UInt32>("UInt32");
    RegisterIntegralFrom<int>("int");
    RegisterIntegralFrom<unsigned int>("unsigned int");
    RegisterIntegralFrom<UInt16>("UInt16");
    RegisterIntegralFrom<SInt16>("SInt16");
    RegisterIntegralFrom<UInt8>("UInt8");
    RegisterIntegralFrom<SInt8>("SInt8");
    RegisterIntegralFrom<char>("char");
    RegisterIntegralFrom<bool>("bool");
}
