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
