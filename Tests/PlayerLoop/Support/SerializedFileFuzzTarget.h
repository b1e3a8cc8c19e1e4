#pragma once
// The entry point shared by the asset-file fuzz program and its corpus replay test: arbitrary
// bytes are opened as an asset file in memory and every object in it is read, awoken, remapped
// and destroyed again. It must neither crash nor read outside the bytes.
#include <cstddef>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"

namespace SerializedFileFuzz
{
// Reads every object of the file, then loads the file again as a level change loads a scene and
// files and culls its renderers as the first frame would.
void ReadAssetFileInput(const UInt8* data, size_t size);
// The first half alone: every object read, awoken, remapped and destroyed again.
void ReadObjects(const UInt8* data, size_t size);

// Well-formed files made by the writer: every format version, both byte orders, references
// within and across files, converted layouts, unknown classes, destroyed records, sound clips,
// a scene's spatial trees with a drawn game object, stored property sheets, a camera with a
// light, and fonts.
std::vector<std::vector<UInt8>> AssetFileSeeds();
}
