/*
 * Finds the fields of a stored object by name in its old type tree and works out their byte
 * positions by walking over the siblings stored before them. BeginTransfer searches the open
 * node's children, pushes the match onto the field stack and tells whether its type fits; the
 * value is then read at that position, and EndTransfer pops it. Arrays add a second stack that
 * tracks the next element. Init must come first; its walk budget is shared by the whole object,
 * and the first corruption stops every later search.
 */
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

#include <algorithm>
#include <climits>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

ConverterFunctions gConverterFunctions;
AllowTypeNameConversions gAllowTypeNameConversions;
AllowNameConversion gAllowNameConversion;

namespace
{
// A fixed size lets element i be placed by multiplication. Alignment padding depends on where an
// element starts, so a node with it must be walked even when its byte size is known.
bool IsFixedSize(const TypeTree& node)
{
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) == 0;
}

// The dotted path of a stored node below the root, without the array node's own "Array".
std::string FieldPath(const TypeTree& node)
{
    std::string path;
    for (const TypeTree* n = &node; n != nullptr && n->m_Father != nullptr; n = n->m_Father)
    {
        if (n == &node && n->m_IsArray && n->m_Name == "Array")
            continue;
        path = path.empty() ? n->m_Name : n->m_Name + "." + path;
    }
    return path.empty() ? node.m_Name : path;
}

bool WalkFail(const TypeTree& node, const TypeTree** failedNode)
{
    if (failedNode != nullptr && *failedNode == nullptr)
        *failedNode = &node;
    return false;
}

// Data written by the engine's own classes walks about one node per stored byte, a few more
// for classes that gained many fields since; a stored tree that needs hundreds of visits per
// byte describes empty fields the data never held.
const SInt64 kWalkStepsPerByte = 256;
// The floor keeps small objects from running out early: 100 bytes get 100 * 256 + 1048576 =
// 1074176 steps.
const SInt64 kWalkStepsFloor = 1 << 20;
}

bool Walk(const TypeTree& node, CacheWrap& cache, SInt64& position, SInt64 end, bool swap, const TypeTree** failedNode,
    SInt64* budget)
{
    // -1 marks a size that must be found by walking; anything lower is refused.
    if (node.m_ByteSize < -1)
        return WalkFail(node, failedNode);
    if (budget != nullptr && --*budget < 0)
        return WalkFail(node, failedNode);

    // A known size skips the whole subtree in one step, unless padding below it depends on the
    // position.
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
        position += node.m_ByteSize;
    else if (node.m_IsArray)
    {
        if (node.m_Children.empty() || position + 4 > end)
            return WalkFail(node, failedNode);
        SInt32 count = 0;
        cache.Read(count, position);
        if (swap)
            SwapEndianBytes(count);
        position += 4;
        const TypeTree& element = node.m_Children.back();
        if (count < 0)
            return WalkFail(node, failedNode);
        if (IsFixedSize(element))
        {
            // Computed in 64 bits and compared with the bytes left before position moves, so a
            // huge count cannot wrap around.
            if ((SInt64)count * element.m_ByteSize > end - position)
                return WalkFail(node, failedNode);
            position += (SInt64)count * element.m_ByteSize;
        }
        else
        {
            // Every element of variable size takes at least one byte.
            if (count > end - position)
                return WalkFail(node, failedNode);
            for (SInt32 i = 0; i < count; ++i)
            {
                if (!Walk(element, cache, position, end, swap, failedNode, budget))
                    return false;
            }
        }
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
        {
            if (!Walk(child, cache, position, end, swap, failedNode, budget))
                return false;
        }
    }

    // Padding follows the data and rounds the position in the cache: a one-byte field at 8 ends at
    // 9 and moves on to 12.
    if (node.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~(SInt64)3;
    if (position > end)
        return WalkFail(node, failedNode);
    return true;
}

void RegisterConverter(const char* oldTypeName, const char* newTypeName, ConversionFunction* converter)
{
    gConverterFunctions[std::make_pair(oldTypeName, newTypeName)] = converter;
}

void RegisterAllowTypeNameConversion(const char* oldTypeName, const char* newTypeName)
{
    gAllowTypeNameConversions.insert(std::make_pair(oldTypeName, newTypeName));
}

void RegisterAllowNameConversion(const char* className, const char* oldName, const char* newName)
{
    // Keyed by the current name, since a search knows what the code asks for and needs the older
    // names it may be stored under.
    gAllowNameConversion[std::make_pair(className, newName)].insert(oldName);
}

SafeBinaryRead::SafeBinaryRead()
    : m_BaseBytePosition(0)
    , m_BaseByteSize(0)
    , m_OldBaseType(nullptr)
    , m_CurrentStackInfo(nullptr)
    , m_CurrentPositionInArray(nullptr)
    , m_WalkBudget(0)
    , m_Failed(false)
{
}

CacheWrap& SafeBinaryRead::Init(const TypeTree& oldBase, int byteStart, int byteSize, int flags)
{
    m_OldBaseType = &oldBase;
    m_BaseBytePosition = byteStart;
    m_BaseByteSize = byteSize;
    m_Flags = flags;
    m_StackInfo.clear();
    m_PositionInArray.clear();
    m_CurrentStackInfo = nullptr;
    m_CurrentPositionInArray = nullptr;
    m_WalkBudget = kWalkStepsPerByte * std::max(byteSize, 0) + kWalkStepsFloor;
    m_Failed = false;
    return m_Cache;
}

void SafeBinaryRead::Init(SafeBinaryRead& other)
{
    // Needs a field open in other. The new range runs from that field to the end of other's data:
    // base 100, size 50 and a field at 120 leave 30 bytes.
    const StackedInfo& field = *other.m_CurrentStackInfo;
    SInt64 start = field.bytePosition;
    SInt64 size = other.m_BaseByteSize - (start - other.m_BaseBytePosition);
    Init(*field.type, (int)start, (int)std::max<SInt64>(size, 0), other.m_Flags);
    m_Cache.InitRead(*other.m_Cache.GetCacheBase(), (int)start, (int)std::max<SInt64>(size, 0));
}

void SafeBinaryRead::Fail(const std::string& fieldName, const char* reason, SInt64 position)
{
    if (m_Failed)
        return;
    m_Failed = true;
    std::string path = m_Cache.GetCacheBase() ? m_Cache.GetCacheBase()->GetPathName() : std::string();
    ErrorString("Corrupt serialized data in '" + path + "': field '" + fieldName + "' " + reason + " at byte "
        + std::to_string(position));
    m_Cache.MarkDataInvalid();
}

// Can be called with an element already open on top of the stack: the array is then found through
// its recorded fieldDepth. A minimum of 0 counts as 1, so empty elements cannot justify a huge
// count.
bool SafeBinaryRead::CheckArrayCount(SInt32 count, SInt64 minimumElementSize)
{
    if (m_Failed)
        return false;
    // The array's field starts with its count; what follows must hold every element.
    SInt64 arrayStart = m_StackInfo[m_CurrentPositionInArray ? m_CurrentPositionInArray->fieldDepth : m_StackInfo.size() - 1].bytePosition;
    SInt64 left = m_BaseBytePosition + m_BaseByteSize - arrayStart;
    if (count >= 0 && (SInt64)count * std::max<SInt64>(minimumElementSize, 1) <= left)
        return true;
    const TypeTree* arrayNode = m_CurrentPositionInArray ? m_StackInfo[m_CurrentPositionInArray->fieldDepth].type : m_CurrentStackInfo->type;
    Fail(FieldPath(*arrayNode), ("has the size " + std::to_string(count) + ", more than its data can hold").c_str(), arrayStart);
    return false;
}

bool SafeBinaryRead::WalkField(const TypeTree& node, SInt64& position, SInt64 end, bool swap)
{
    const TypeTree* failed = nullptr;
    if (Walk(node, m_Cache, position, end, swap, &failed, &m_WalkBudget))
        return true;
    Fail(FieldPath(*failed), m_WalkBudget < 0 ? "describes more fields than its data can hold" : "is corrupt", position);
    return false;
}

// Except for kNotFound, each answer leaves a field pushed that the caller must close with
// EndTransfer. This includes kNeedConversion, so that a converter can start its own reader on the
// open field.
int SafeBinaryRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter)
{
    if (converter != nullptr)
        *converter = nullptr;
    if (m_Failed || m_OldBaseType == nullptr)
        return kNotFound;

    const SInt64 end = m_BaseBytePosition + m_BaseByteSize;
    const bool swap = ConvertEndianess();

    if (m_StackInfo.empty())
    {
        if (m_OldBaseType->m_Name != name)
            ErrorString("name != m_OldBaseType->m_Name");
        StackedInfo root;
        root.type = m_OldBaseType;
        root.currentTypeName = typeName;
        root.bytePosition = m_BaseBytePosition;
        root.version = 1;
        root.cachedBytePosition = m_BaseBytePosition;
        root.cachedIterator = m_OldBaseType->m_Children.begin();
        m_StackInfo.push_back(root);
        m_CurrentStackInfo = &m_StackInfo.back();
        return kMatchesType;
    }

    StackedInfo& info = *m_CurrentStackInfo;
    const TypeTree::TypeTreeList& children = info.type->m_Children;

    // First pass: exact names, from where the previous search ended.
    SInt64 position = info.cachedBytePosition;
    TypeTree::const_iterator it = info.cachedIterator;
    for (; it != children.end(); ++it)
    {
        if (it->m_Name == name)
            break;
        if (!WalkField(*it, position, end, swap))
            return kNotFound;
    }

    // Second pass: from the first child, also accepting registered old names.
    if (it == children.end())
    {
        const std::set<const char*, smaller_cstring>* oldNames = nullptr;
        // Renames are looked up by the type name the code uses for the enclosing field, not the
        // stored one.
        AllowNameConversion::const_iterator renames = gAllowNameConversion.find(std::make_pair(info.currentTypeName, name));
        if (renames != gAllowNameConversion.end())
            oldNames = &renames->second;
        position = info.bytePosition;
        for (it = children.begin(); it != children.end(); ++it)
        {
            if (it->m_Name == name || (oldNames != nullptr && oldNames->count(it->m_Name.c_str()) != 0))
                break;
            if (!WalkField(*it, position, end, swap))
                return kNotFound;
        }
        if (it == children.end())
            return kNotFound;
    }

    // The cache stays on the found field, not after it. Fields read in stored order cost one
    // walked sibling each, and repeated requests for "data" in an array match at once.
    info.cachedIterator = it;
    info.cachedBytePosition = position;

    // An array's element: find where element i starts.
    if (m_CurrentPositionInArray != nullptr && m_CurrentPositionInArray->fieldDepth == m_StackInfo.size() - 1
        && info.type->m_IsArray && it != children.begin())
    {
        ArrayPositionInfo& array = *m_CurrentPositionInArray;
        const TypeTree& element = *it;
        SInt32 index = array.arrayPosition;
        // position is still the start of element 0 here. With 12-byte elements from byte 40,
        // element 3 starts at 40 + 3 * 12 = 76.
        if (IsFixedSize(element))
            position += (SInt64)index * element.m_ByteSize;
        else
        {
            SInt64 walked = position;
            SInt32 k = 0;
            // cachedArrayPosition starts at INT_MAX, so the first search walks from element 0.
            // Later ones go on from the last element found: after element 4, reaching element 5
            // walks one element instead of five.
            if (index >= array.cachedArrayPosition)
            {
                walked = array.cachedBytePosition;
                k = array.cachedArrayPosition;
            }
            for (; k < index; ++k)
            {
                if (!WalkField(element, walked, end, swap))
                    return kNotFound;
            }
            array.cachedArrayPosition = index;
            array.cachedBytePosition = walked;
            position = walked;
        }
        if (position > end)
        {
            Fail(FieldPath(element), "lies past the end of the data", position);
            return kNotFound;
        }
        // Opening an element already moves to the next index, so GetFieldPath subtracts 1.
        array.arrayPosition++;
    }

    const TypeTree& stored = *it;
    StackedInfo field;
    field.type = &stored;
    field.currentTypeName = typeName;
    field.bytePosition = position;
    field.version = 1;
    field.cachedBytePosition = position;
    field.cachedIterator = stored.m_Children.begin();
    m_StackInfo.push_back(field);
    // push_back may move the entries, so the pointer is taken again and info must not be used from
    // here on.
    m_CurrentStackInfo = &m_StackInfo.back();

    bool sameType = stored.m_Type == typeName;
    if (!sameType)
    {
        typedef AllowTypeNameConversions::const_iterator AliasIterator;
        std::pair<AliasIterator, AliasIterator> aliases = gAllowTypeNameConversions.equal_range(stored.m_Type.c_str());
        for (AliasIterator a = aliases.first; a != aliases.second && !sameType; ++a)
            sameType = std::strcmp(a->second, typeName) == 0;
    }
    // References to script classes accept any stored reference.
    if (!sameType && std::strncmp(typeName, "PPtr<$", 6) == 0 && stored.m_Type.compare(0, 5, "PPtr<") == 0)
        sameType = true;

    if (!sameType)
    {
        // TransferSTLStyleArray probes its first element with a null converter and only learns
        // that the types differ; the lookup and the message come with each element's own call.
        if (converter != nullptr)
        {
            ConverterFunctions::const_iterator found = gConverterFunctions.find(std::make_pair(stored.m_Type.c_str(), typeName));
            if (found != gConverterFunctions.end())
                *converter = found->second;
            // A field the stored tree gives a type it cannot be read as keeps what it held.
            else if (NeedsInstanceIDRemapping())
                NoteStoredFieldFault(GetFieldPath(), "is stored as a type '" + EscapeForLog(stored.m_Type) + "', which the player cannot read as the field's '"
                        + EscapeForLog(typeName) + "'; it reads as its default");
        }
        return kNeedConversion;
    }

    // Only the fast answer lets an array place its elements by multiplication;
    // TransferWithTypeString treats both positive answers alike.
    if (stored.m_ByteSize < 0 || (stored.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) != 0)
        return kMatchesType;
    return kFastPathMatchesType;
}

std::string SafeBinaryRead::GetFieldPath() const
{
    std::string path;
    // The root is the object itself; an array's node "Array" is named by the element below it.
    for (size_t depth = 1; depth < m_StackInfo.size(); ++depth)
    {
        const TypeTree& node = *m_StackInfo[depth].type;
        if (node.m_IsArray)
            continue;
        const bool element = m_StackInfo[depth - 1].type->m_IsArray;
        if (!element)
        {
            path += (path.empty() ? "" : ".") + node.m_Name;
            continue;
        }
        // With the root, m_Materials, its Array and data on the stack and arrayPosition at 2, the
        // result is m_Materials[1]. While the count itself is read the array is not yet recorded,
        // so the index stays -1 and the brackets are empty.
        SInt32 index = -1;
        for (const ArrayPositionInfo& array : m_PositionInArray)
        {
            if (array.fieldDepth == depth - 1)
                index = array.arrayPosition - 1;
        }
        path += "[" + (index >= 0 ? std::to_string(index) : std::string()) + "]";
    }
    return path;
}

void SafeBinaryRead::EndTransfer()
{
    // The parent entry kept its cached search place, so its next field is sought from there. A
    // field must be open, since popping an empty vector is undefined.
    m_StackInfo.pop_back();
    m_CurrentStackInfo = m_StackInfo.empty() ? nullptr : &m_StackInfo.back();
}

bool SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, SInt32& size)
{
    // False means nothing is left to close; true obliges the caller to call EndArrayTransfer. A
    // differing type name is accepted.
    if (BeginTransfer(name, typeName, nullptr) == kNotFound)
        return false;
    TransferWithTypeString(size, "size", "SInt32");
    ArrayPositionInfo array;
    array.arrayPosition = 0;
    array.cachedBytePosition = -1;
    array.cachedArrayPosition = INT_MAX;
    array.fieldDepth = m_StackInfo.size() - 1;
    m_PositionInArray.push_back(array);
    m_CurrentPositionInArray = &m_PositionInArray.back();
    if (m_Failed)
    {
        EndArrayTransfer();
        return false;
    }
    return true;
}

void SafeBinaryRead::EndArrayTransfer()
{
    m_PositionInArray.pop_back();
    m_CurrentPositionInArray = m_PositionInArray.empty() ? nullptr : &m_PositionInArray.back();
    EndTransfer();
}

// Lets one open stack entry serve every element of a fixed-size array. The child search is reset
// as well; otherwise the fields of the next element would be sought from the previous element's
// place.
void SafeBinaryRead::SetElementPosition(SInt64 position)
{
    m_CurrentStackInfo->bytePosition = position;
    m_CurrentStackInfo->cachedBytePosition = position;
    m_CurrentStackInfo->cachedIterator = m_CurrentStackInfo->type->m_Children.begin();
}

// Gives only the size and place of the bytes; TransferTypelessData can read them later. Both
// outputs are set first, so a missing or refused array leaves size 0.
void SafeBinaryRead::TransferTypeless(UInt32* byteSize, SInt32* dataPosition, const char* name, int)
{
    *byteSize = 0;
    *dataPosition = -6666;
    SInt32 count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
        return;
    if (CheckArrayCount(count, 1))
    {
        SInt64 position = -6666;
        if (BeginTransfer("data", "UInt8", nullptr) != kNotFound)
        {
            position = m_CurrentStackInfo->bytePosition;
            EndTransfer();
        }
        // CheckArrayCount measured from the array's start, count included; this measures from the
        // first byte. With an array at 20 and data ending at 40, a count of 20 passes there, but
        // the bytes start at 24 and only 16 remain, so the size stays 0.
        if (position != -6666 && count <= m_BaseBytePosition + m_BaseByteSize - position)
        {
            *byteSize = (UInt32)count;
            *dataPosition = (SInt32)position;
        }
    }
    EndArrayTransfer();
}

void SafeBinaryRead::TransferTypelessData(SInt32 dataPosition, SInt32 offset, UInt32 byteSize, void* buffer, int)
{
    if (byteSize == 0 || buffer == nullptr)
        return;
    // The cursor is put back afterwards, so this detour does not disturb reads that continue from
    // it.
    int resume = m_Cache.GetPosition();
    m_Cache.SetPosition((SInt64)dataPosition + offset);
    m_Cache.Read(buffer, (int)std::min<UInt32>(byteSize, 0x7fffffff));
    m_Cache.SetPosition(resume);
}

void SafeBinaryRead::SetVersion(int version)
{
    // Each field starts at version 1, so a class at a higher version must call this before asking
    // IsCurrentVersion.
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->version = version;
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    return m_CurrentStackInfo != nullptr && m_CurrentStackInfo->type->m_Version == m_CurrentStackInfo->version;
}

bool SafeBinaryRead::IsOldVersion(int version) const
{
    // Compares with the stored version alone; what SetVersion set plays no part.
    return m_CurrentStackInfo != nullptr && m_CurrentStackInfo->type->m_Version == version;
}
