/*
 * Maps tag and layer names to numbers and back through one set of tables, shared by the free
 * functions and the serialization of the manager. An unknown name gives -1 and an unknown number
 * an empty string. The first registration of a name or number wins, so reading stored data clears
 * the tables and registers the defaults before the stored names. The lookups return references
 * into the tables, which a reset can invalidate, so callers that keep a name need a copy.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <map>
#include <vector>

IMPLEMENT_CLASS(TagManager)

namespace
{
struct TagAndLayerTables
{
    std::map<std::string, UInt32> tagByName;
    std::map<UInt32, std::string> nameByTag;
    std::map<std::string, UInt32> layerByName;
    std::string nameByLayer[kNumLayers];
};

// Created on first use: game objects may be reset during other units' static initialisation.
TagAndLayerTables& GetTables()
{
    static TagAndLayerTables tables;
    return tables;
}

const std::string& EmptyName()
{
    // Lookups return references, so the result for a missing name needs storage that outlives the
    // call.
    static const std::string empty;
    return empty;
}

// The duplicate reports carry the source position they always had, whatever file this is.
void LogDuplicate(const std::string& message, int line)
{
    DebugStringToFile(message, 0, "Runtime/BaseClasses/Tags", line, kLogLog, GetManagerPtrFromContext(ManagerContext::kTagManager));
}

// The user tag names in number order with the closing empty name, and the 32 layer names.
void CollectStoredNames(std::vector<std::string>& tags, std::string (&layers)[kNumLayers])
{
    const TagAndLayerTables& tables = GetTables();
    tags.clear();
    // The map is ordered by number, so this starts past the default tags. Only names are
    // collected, so gaps close up on the next read: tags at kFirstUserTag and kFirstUserTag + 2
    // come back as neighbours. A blank name that was registered keeps its slot.
    for (std::map<UInt32, std::string>::const_iterator it = tables.nameByTag.lower_bound(kFirstUserTag);
         it != tables.nameByTag.end() && it->first <= UInt32(kLastUserTag); ++it)
        tags.push_back(it->second);
    // Reading registers the closing blank as a tag too, so another is added only when the last
    // name is not blank; otherwise the list would grow with every read and write.
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    for (int layer = 0; layer < kNumLayers; ++layer)
        layers[layer] = tables.nameByLayer[layer];
}
}

// The two directions are filled independently. Registering Player again under a free number N is
// reported and StringToTag still gives 6, yet TagToString(N) gives Player.
void RegisterTag(unsigned long tag, const std::string& name)
{
    TagAndLayerTables& tables = GetTables();
    // A blank slot is no name: an empty or null name must never find it.
    if (!name.empty() && !tables.tagByName.insert(std::make_pair(name, UInt32(tag))).second)
        LogDuplicate("Default GameObject Tag: " + name + " already registered", 120);
    if (!tables.nameByTag.insert(std::make_pair(UInt32(tag), name)).second)
        LogDuplicate("Default GameObject Tag for name: " + name + " already registered", 123);
}

void RegisterLayer(unsigned long layer, const std::string& name)
{
    if (layer >= unsigned(kNumLayers))
    {
        ErrorString("Layer " + std::to_string(layer) + " is outside the range [0...31]");
        return;
    }
    TagAndLayerTables& tables = GetTables();
    if (!name.empty() && !tables.layerByName.insert(std::make_pair(name, UInt32(layer))).second)
        LogDuplicate("Default GameObject BitMask: " + name + " already registered", 129);
    // A blank slot counts as free, so an empty name for an unnamed layer changes nothing and
    // reports nothing. As with tags, a name already taken by another layer is still stored here,
    // while StringToLayer keeps giving the earlier layer.
    std::string& current = tables.nameByLayer[layer];
    if (current.empty())
        current = name;
    else
        LogDuplicate("Default GameObject BitMask for name: " + name + " already registered", 134);
}

// Wipes user tags and layers along with the defaults, so whoever wants to keep them must collect
// them first, as Transfer does.
void RegisterDefaultTagsAndLayerMasks()
{
    TagAndLayerTables& tables = GetTables();
    tables.tagByName.clear();
    tables.nameByTag.clear();
    tables.layerByName.clear();
    for (int layer = 0; layer < kNumLayers; ++layer)
        tables.nameByLayer[layer].clear();

    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

const std::string& TagToString(unsigned long tag)
{
    const TagAndLayerTables& tables = GetTables();
    // Where unsigned long has 64 bits, the cast below would cut 0x100000005 down to 5 and wrongly
    // yield MainCamera.
    if (tag > 0xFFFFFFFFul)
        return EmptyName();
    std::map<UInt32, std::string>::const_iterator it = tables.nameByTag.find(UInt32(tag));
    return it != tables.nameByTag.end() ? it->second : EmptyName();
}

int StringToTag(const std::string& name)
{
    const TagAndLayerTables& tables = GetTables();
    std::map<std::string, UInt32>::const_iterator it = tables.tagByName.find(name);
    return it != tables.tagByName.end() ? int(it->second) : -1;
}

const std::string& LayerToString(unsigned long layer)
{
    if (layer >= unsigned(kNumLayers))
        return EmptyName();
    return GetTables().nameByLayer[layer];
}

int StringToLayer(const std::string& name)
{
    const TagAndLayerTables& tables = GetTables();
    std::map<std::string, UInt32>::const_iterator it = tables.layerByName.find(name);
    return it != tables.layerByName.end() ? int(it->second) : -1;
}

int GetDefaultLayer()
{
    return 0;
}

// Gives the index of the highest set bit in the low 32 bits, or -1 for zero, by halving the range
// until one nibble is left for the table. For 0x1200 the upper half is empty, the next byte adds 8
// and leaves 0x12, the high nibble adds 4 and leaves 1, and the table adds 0, giving 12.
int HighestBit(unsigned long value)
{
    static const int kHighestBitOfNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    UInt32 bits = UInt32(value);
    int base = 0;
    if ((bits & 0xFFFF0000u) != 0)
    {
        base += 16;
        bits >>= 16;
    }
    if ((bits & 0xFF00u) != 0)
    {
        base += 8;
        bits >>= 8;
    }
    if ((bits & 0xF0u) != 0)
    {
        base += 4;
        bits >>= 4;
    }
    return base + kHighestBitOfNibble[bits];
}

TagManager* GetTagManagerPtr()
{
    return static_cast<TagManager*>(GetManagerPtrFromContext(ManagerContext::kTagManager));
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    // Reading starts from the current names, so that a field the stored data lacks keeps them;
    // the tree-building and remapping passes describe the fields with empty values.
    std::vector<std::string> tags;
    std::string layers[kNumLayers];
    if (transfer.IsReading() || transfer.IsWriting())
        CollectStoredNames(tags, layers);

    transfer.Transfer(tags, "tags", kDontAnimate);
    char fieldName[32];
    for (int layer = 0; layer < kNumLayers; ++layer)
    {
        const bool builtin = layer < kFirstUserLayer;
        // Each layer is a field of its own whose name ends in the layer number, so changing these
        // texts changes the serialized layout. The longest needs at most 17 bytes with its
        // terminator.
        std::snprintf(fieldName, sizeof(fieldName), builtin ? "Builtin Layer %d" : "User Layer %d", layer);
        transfer.Transfer(layers[layer], fieldName, builtin ? (kDontAnimate | 0x10) : kDontAnimate);
    }

    if (!transfer.IsReading())
        return;
    // Without this reset, names that were already registered would be reported as duplicates of
    // themselves and the old ones would win.
    RegisterDefaultTagsAndLayerMasks();
    // A tag's number comes from its position in the list, so removing an earlier entry from the
    // stored data renumbers all later tags.
    for (size_t j = 0; j < tags.size(); ++j)
        RegisterTag(kFirstUserTag + j, tags[j]);
    // The built-in layer names always win over stored ones.
    for (int layer = kFirstUserLayer; layer < kNumLayers; ++layer)
        RegisterLayer(unsigned(layer), layers[layer]);
}

IMPLEMENT_OBJECT_SERIALIZE(TagManager)
