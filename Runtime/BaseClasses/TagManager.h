#pragma once
// Tag and layer names: the global tables that map tag and layer numbers to names and back, the
// built-in entries, and the manager that stores the project's own tags and layer names.
#include "Runtime/BaseClasses/GameManager.h"

#include <string>

// Stores the user tags and the layer names in "mainData"; reading it rebuilds the tables.
class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit TagManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    virtual void Update() {}
};

enum
{
    kUntagged = 0,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kNumLayers = 32,
    kFirstUserLayer = 8,
};

// Existing entries are never replaced; a duplicate name or number is logged.
void RegisterTag(unsigned long tag, const std::string& name);
void RegisterLayer(unsigned long layer, const std::string& name);
// Empties the tables and registers the built-in tags and layers.
void RegisterDefaultTagsAndLayerMasks();

// An empty name for an unregistered tag or a layer outside 0 to 31.
const std::string& TagToString(unsigned long tag);
const std::string& LayerToString(unsigned long layer);
// -1 for an unregistered name.
int StringToTag(const std::string& name);
int StringToLayer(const std::string& name);

// The layer of a newly reset game object.
int GetDefaultLayer();
// Index of the highest set bit of the low 32 bits; -1 for 0.
int HighestBit(unsigned long value);

TagManager* GetTagManagerPtr();
