#pragma once
// The rules for writing, in the other byte order, byte arrays whose type tree shows plain bytes
// but whose class keeps wider values in them (pixels of 16-bit and float formats, indices): the
// writer swaps their values as the class's reader swaps them back.
#include <cstddef>
#include <string>

#include "Runtime/Serialize/SerializeTypes.h"

class Object;

typedef void SwapByteArrayFunction(Object& object, UInt8* bytes, size_t count);

// The rule for the byte array field of an object, null when its bytes are plain bytes.
SwapByteArrayFunction* FindByteArraySwapper(const Object& object, const std::string& fieldName);

// The writer of asset files needs only the object model; the rules of the engine's classes come
// with the rest of the asset writer, which installs them. Until then every byte array is plain.
typedef SwapByteArrayFunction* ByteArraySwapperLookup(const Object& object, const std::string& fieldName);
void SetByteArraySwapperLookup(ByteArraySwapperLookup* lookup);
// Installs the rules of the engine's classes (textures, meshes, audio clips).
void InstallEngineByteArraySwappers();
