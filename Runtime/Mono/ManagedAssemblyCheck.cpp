/*
 * Checks the structure of a managed assembly held in memory, and of a symbol file, answering with
 * an empty string or a phrase for the first problem found. For an assembly, ImageCheck works in
 * stages that build on each other: the headers give the sections, these locate the metadata, its
 * root gives the heaps, and the table stream gives the row counts and widths by which the rows are
 * walked. Static schemas describe the columns, so one loop serves every table, and SignatureReader
 * parses the blobs that hold signatures. Reference names are collected only once every stage has
 * passed. The symbol file functions stand apart and share no state with the image check.
 */
#include "Runtime/Mono/ManagedAssemblyCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// Named, not anonymous: batched units share one anonymous namespace.
namespace ManagedImage
{
// The metadata tables an image may hold, by number.
enum Table
{
    // The order is the format's own and cannot change: bit n of the table stream's mask and the
    // top byte of a token both mean table n, so the token 0x06000001 is the first row of
    // kMethodDef. kTableNames and Schemas are indexed by the same numbers and must stay in step.
    kModule = 0x00, kTypeRef, kTypeDef, kFieldPtr, kField, kMethodPtr, kMethodDef, kParamPtr, kParam, kInterfaceImpl, kMemberRef,
    kConstant, kCustomAttribute, kFieldMarshal, kDeclSecurity, kClassLayout, kFieldLayout, kStandAloneSig, kEventMap, kEventPtr,
    kEvent, kPropertyMap, kPropertyPtr, kProperty, kMethodSemantics, kMethodImpl, kModuleRef, kTypeSpec, kImplMap, kFieldRVA,
    kEncLog, kEncMap, kAssembly, kAssemblyProcessor, kAssemblyOS, kAssemblyRef, kAssemblyRefProcessor, kAssemblyRefOS, kFile,
    kExportedType, kManifestResource, kNestedClass, kGenericParam, kMethodSpec, kGenericParamConstraint,
    // Comes to 45. It sizes the per-table arrays, and ReadTableStream refuses an image whose mask
    // sets bit 45 or above, so no table number beyond the arrays is used.
    kTableCount
};

const char* const kTableNames[kTableCount] = {"Module", "TypeRef", "TypeDef", "FieldPtr", "Field", "MethodPtr", "MethodDef",
    "ParamPtr", "Param", "InterfaceImpl", "MemberRef", "Constant", "CustomAttribute", "FieldMarshal", "DeclSecurity", "ClassLayout",
    "FieldLayout", "StandAloneSig", "EventMap", "EventPtr", "Event", "PropertyMap", "PropertyPtr", "Property", "MethodSemantics",
    "MethodImpl", "ModuleRef", "TypeSpec", "ImplMap", "FieldRVA", "EncLog", "EncMap", "Assembly", "AssemblyProcessor", "AssemblyOS",
    "AssemblyRef", "AssemblyRefProcessor", "AssemblyRefOS", "File", "ExportedType", "ManifestResource", "NestedClass", "GenericParam",
    "MethodSpec", "GenericParamConstraint"};

// Indexes that name a row of one of several tables, the table in the low bits.
enum Coding
{
    // These values index kCodings, so an entry added or moved here must be added or moved there
    // too.
    kTypeDefOrRef, kHasConstant, kHasCustomAttribute, kHasFieldMarshal, kHasDeclSecurity, kMemberRefParent, kHasSemantics,
    kMethodDefOrRef, kMemberForwarded, kImplementation, kCustomAttributeType, kResolutionScope, kTypeOrMethodDef,
    kCodingCount
};

// Marks a tag that a coding leaves without a table. It is negative because zero is already
// kModule; CodedSize skips it, and CheckColumn refuses a non-zero row under such a tag.
const int kNoTable = -1;

struct CodedIndex
{
    // The low bits that hold the tag; the bits above them are the row, counted from one.
    int tagBits;
    // May be fewer than the tag bits can express: five bits give 32 tags, but kHasCustomAttribute
    // has 22 tables, so tags 22 to 31 have to be refused before tables is indexed.
    int tableCount;
    // The tag is the position in this list. Unfilled places are zero, the same as kModule, so only
    // those below tableCount mean anything.
    int tables[22];
};

// Under kTypeDefOrRef the value 0x0D has the tag 1 and the row 3 (13 & 3 and 13 >> 2), which is
// the third row of kTypeRef. Reordering a list would send indexes to the wrong table.
const CodedIndex kCodings[kCodingCount] = {
    {2, 3, {kTypeDef, kTypeRef, kTypeSpec}},
    {2, 3, {kField, kParam, kProperty}},
    {5, 22, {kMethodDef, kField, kTypeRef, kTypeDef, kParam, kInterfaceImpl, kMemberRef, kModule, kDeclSecurity, kProperty, kEvent,
                kStandAloneSig, kModuleRef, kTypeSpec, kAssembly, kAssemblyRef, kFile, kExportedType, kManifestResource, kGenericParam,
                kGenericParamConstraint, kMethodSpec}},
    {1, 2, {kField, kParam}},
    {2, 3, {kTypeDef, kMethodDef, kAssembly}},
    {3, 5, {kTypeDef, kTypeRef, kModuleRef, kMethodDef, kTypeSpec}},
    {1, 2, {kEvent, kProperty}},
    {1, 2, {kMethodDef, kMemberRef}},
    {1, 2, {kField, kMethodDef}},
    {2, 3, {kFile, kAssemblyRef, kExportedType}},
    {3, 5, {kNoTable, kNoTable, kMethodDef, kMemberRef, kNoTable}},
    {2, 4, {kModule, kModuleRef, kAssemblyRef, kTypeRef}},
    {1, 2, {kTypeDef, kMethodDef}},
};

// A column: two or four plain bytes, a heap index, an index into one table (a list's may be one
// past its last row), or a coded index.
enum ColumnKind : uint8_t
{
    // kEnd is no column but the mark that stops each walk over a schema. Plain columns have a
    // fixed width, while the width of the others depends on the image and is known only after
    // ReadTableStream has read the counts and heap flags.
    kEnd, kU16, kU32, kString, kGuid, kBlob, kIndex, kList, kCoded
};

struct Column
{
    ColumnKind kind;
    // A Table for kIndex and kList, a Coding for kCoded, and an unread zero otherwise. Look at the
    // kind first, since the two share small numbers: 2 is kTypeDef as one and kHasCustomAttribute
    // as the other.
    int target;
};

const Column kEndColumn = {kEnd, 0};
Column U16() { return {kU16, 0}; }
Column U32() { return {kU32, 0}; }
Column Str() { return {kString, 0}; }
Column Guid() { return {kGuid, 0}; }
Column Blob() { return {kBlob, 0}; }
Column Index(Table table) { return {kIndex, table}; }
Column List(Table table) { return {kList, table}; }
Column Coded(Coding coding) { return {kCoded, coding}; }

// Assembly and AssemblyRef are the widest tables with nine columns each; Schema adds a tenth place
// so that the end mark still fits.
const int kMaxColumns = 9;

struct Schema
{
    Column columns[kMaxColumns + 1];
};

// Every table's columns, in stored order; the single byte and its padding of a constant's type
// count as two plain bytes.
const std::vector<Schema>& Schemas()
{
    // Built on the first call and the same array ever after, which CheckColumn needs because it
    // finds a column's number by subtracting addresses. An entry's position is its table number. A
    // column missing or of the wrong kind would shift every later column of the row and the start
    // of every later table.
    static const std::vector<Schema> schemas = {
        {{U16(), Str(), Guid(), Guid(), Guid(), kEndColumn}},
        {{Coded(kResolutionScope), Str(), Str(), kEndColumn}},
        {{U32(), Str(), Str(), Coded(kTypeDefOrRef), List(kField), List(kMethodDef), kEndColumn}},
        {{Index(kField), kEndColumn}},
        {{U16(), Str(), Blob(), kEndColumn}},
        {{Index(kMethodDef), kEndColumn}},
        {{U32(), U16(), U16(), Str(), Blob(), List(kParam), kEndColumn}},
        {{Index(kParam), kEndColumn}},
        {{U16(), U16(), Str(), kEndColumn}},
        {{Index(kTypeDef), Coded(kTypeDefOrRef), kEndColumn}},
        {{Coded(kMemberRefParent), Str(), Blob(), kEndColumn}},
        {{U16(), Coded(kHasConstant), Blob(), kEndColumn}},
        {{Coded(kHasCustomAttribute), Coded(kCustomAttributeType), Blob(), kEndColumn}},
        {{Coded(kHasFieldMarshal), Blob(), kEndColumn}},
        {{U16(), Coded(kHasDeclSecurity), Blob(), kEndColumn}},
        {{U16(), U32(), Index(kTypeDef), kEndColumn}},
        {{U32(), Index(kField), kEndColumn}},
        {{Blob(), kEndColumn}},
        {{Index(kTypeDef), List(kEvent), kEndColumn}},
        {{Index(kEvent), kEndColumn}},
        {{U16(), Str(), Coded(kTypeDefOrRef), kEndColumn}},
        {{Index(kTypeDef), List(kProperty), kEndColumn}},
        {{Index(kProperty), kEndColumn}},
        {{U16(), Str(), Blob(), kEndColumn}},
        {{U16(), Index(kMethodDef), Coded(kHasSemantics), kEndColumn}},
        {{Index(kTypeDef), Coded(kMethodDefOrRef), Coded(kMethodDefOrRef), kEndColumn}},
        {{Str(), kEndColumn}},
        {{Blob(), kEndColumn}},
        {{U16(), Coded(kMemberForwarded), Str(), Index(kModuleRef), kEndColumn}},
        {{U32(), Index(kField), kEndColumn}},
        {{U32(), U32(), kEndColumn}},
        {{U32(), kEndColumn}},
        {{U32(), U16(), U16(), U16(), U16(), U32(), Blob(), Str(), Str(), kEndColumn}},
        {{U32(), kEndColumn}},
        {{U32(), U32(), U32(), kEndColumn}},
        {{U16(), U16(), U16(), U16(), U32(), Blob(), Str(), Str(), Blob(), kEndColumn}},
        {{U32(), Index(kAssemblyRef), kEndColumn}},
        {{U32(), U32(), U32(), Index(kAssemblyRef), kEndColumn}},
        {{U32(), Str(), Blob(), kEndColumn}},
        {{U32(), U32(), Str(), Str(), Coded(kImplementation), kEndColumn}},
        {{U32(), U32(), Str(), Coded(kImplementation), kEndColumn}},
        {{Index(kTypeDef), Index(kTypeDef), kEndColumn}},
        {{U16(), U16(), Coded(kTypeOrMethodDef), Str(), kEndColumn}},
        {{Coded(kMethodDefOrRef), Blob(), kEndColumn}},
        {{Index(kGenericParam), Coded(kTypeDefOrRef), kEndColumn}},
    };
    return schemas;
}

std::string Hex(uint32_t value)
{
    // The longest result, 0xFFFFFFFF with its closing zero, takes eleven characters.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", unsigned(value));
    return text;
}

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

// The types a stored constant may have: the primitive ones, a string, or a null reference.
bool IsConstantType(uint32_t type)
{
    return (type >= 0x02 && type <= 0x0E) || type == 0x12;
}

// What a blob column holds where the runtime reads it as a signature.
enum SignatureKind
{
    kNoSignature, kFieldSignature, kMethodDefSignature, kMemberRefSignature, kStandAloneSignature, kPropertySignature,
    kTypeSpecSignature, kMethodSpecSignature
};

// The column is counted from zero in the table's schema, so a change there must be followed here.
// Tables whose only column is a signature need no test of the column. A blob that yields
// kNoSignature has its extent checked but not its content.
SignatureKind SignatureOf(int table, int column)
{
    switch (table)
    {
    case kField: return column == 2 ? kFieldSignature : kNoSignature;
    case kMethodDef: return column == 4 ? kMethodDefSignature : kNoSignature;
    case kMemberRef: return column == 2 ? kMemberRefSignature : kNoSignature;
    case kStandAloneSig: return kStandAloneSignature;
    case kProperty: return column == 2 ? kPropertySignature : kNoSignature;
    case kTypeSpec: return kTypeSpecSignature;
    case kMethodSpec: return column == 1 ? kMethodSpecSignature : kNoSignature;
    default: return kNoSignature;
    }
}

// Reads a signature by its grammar: every element type known, every type token naming a row
// that is there, counts and nesting within reason, and nothing read past the blob.
class SignatureReader
{
public:
    // Keeps the three pointers and copies nothing, so the blob and the row counts must outlive the
    // reader. The counts are indexed by table number and must all be filled in before a signature
    // is read.
    SignatureReader(const uint8_t* begin, const uint8_t* end, const uint32_t* rows) : m_At(begin), m_End(end), m_Rows(rows) {}

    // Parses from the current position and moves it forward, so one reader serves one signature.
    // Any failure ends the whole read; nothing steps back to try another form.
    bool Read(SignatureKind kind)
    {
        uint32_t first = 0;
        switch (kind)
        {
        case kFieldSignature: return Byte(first) && first == 0x06 && Type(0, kInField);
        case kMethodDefSignature: return Method(0, false);
        case kMemberRefSignature:
            // The first byte is looked at without being taken, because Method must read it again
            // as its calling convention. The two forms cannot be confused: 0x06 has low bits above
            // 5, which Method refuses.
            if (m_At < m_End && *m_At == 0x06)
                return Byte(first) && Type(0, kInField);
            return Method(0, true);
        case kStandAloneSignature:
            // The same look ahead as for a member reference: 0x07 leads to Locals, which takes the
            // byte itself, and anything else must parse as a method.
            if (m_At < m_End && *m_At == 0x07)
                return Locals();
            return Method(0, true);
        case kPropertySignature: return Property();
        case kTypeSpecSignature: return Type(0, kInType);
        case kMethodSpecSignature: return Byte(first) && first == 0x0A && Arguments(0);
        default: return true;
        }
    }

private:
    // Where a type stands decides what it may be.
    enum Place
    {
        // Type treats kInType and kInField alike, as the strictest places. Return, parameter and
        // local allow by-reference elements, and only a return or a pointer's target allows
        // element 0x01.
        kInType, kInField, kInReturn, kInParameter, kInLocal, kInPointer
    };

    // Each level of nesting can cost as little as one byte, so without a limit a long run of 0x1D
    // bytes would recurse once per byte and exhaust the stack. Depths 0 to 32 pass and 33 is
    // refused.
    static const int kMaxDepth = 32;
    // Caps counts as they are declared. The loops over them also stop early, since each item takes
    // at least one byte and fails at the end of the blob.
    static const uint32_t kMaxCount = 0xFFFF;

    bool Byte(uint32_t& value)
    {
        // The single place where a byte is taken under a bounds check; code that peeks at m_At
        // makes the same comparison itself before it looks.
        if (m_At >= m_End)
            return false;
        value = *m_At++;
        return true;
    }

    // The leading bits of the first byte give the length: 0x7F alone is 127, 0x81 0x02 is 258, and
    // 0xC0 0x00 0x40 0x00 is 16384. A first byte of 0xE0 or above fits no form and fails. A failed
    // read may already have moved the position, which does no harm because the callers give up.
    bool Compressed(uint32_t& value)
    {
        uint32_t first = 0;
        if (!Byte(first))
            return false;
        if ((first & 0x80) == 0)
        {
            value = first;
            return true;
        }
        uint32_t b1 = 0, b2 = 0, b3 = 0;
        if ((first & 0xC0) == 0x80)
        {
            if (!Byte(b1))
                return false;
            value = (first & 0x3F) << 8 | b1;
            return true;
        }
        if ((first & 0xE0) == 0xC0 && Byte(b1) && Byte(b2) && Byte(b3))
        {
            value = (first & 0x1F) << 24 | b1 << 16 | b2 << 8 | b3;
            return true;
        }
        return false;
    }

    // A type definition, reference or specification by encoded token.
    bool TypeToken()
    {
        uint32_t token = 0;
        if (!Compressed(token))
            return false;
        // The same tag order as kTypeDefOrRef in kCodings. The encoded value 0x09 has tag 1 and
        // row 2, the second kTypeRef row.
        static const int kTables[3] = {kTypeDef, kTypeRef, kTypeSpec};
        const uint32_t tag = token & 3, row = token >> 2;
        // Row zero, which a coded column may use for no row, is refused here because a signature's
        // token must name a type. The tag is tested first, as tag 3 would index past kTables.
        return tag < 3 && row >= 1 && row <= m_Rows[kTables[tag]];
    }

    bool Modifiers()
    {
        // Any number of modifiers may stand before a type, each followed by its own token. They
        // are taken in a loop, so they add nothing to the nesting depth.
        while (m_At < m_End && (*m_At == 0x1F || *m_At == 0x20))
        {
            ++m_At;
            if (!TypeToken())
                return false;
        }
        return true;
    }

    // Takes one complete type, calling itself for whatever the element wraps and passing down the
    // place that governs the inner type. Method and Arguments call back into it with the same
    // depth, so every kind of nesting counts towards one limit.
    bool Type(int depth, Place place)
    {
        if (depth > kMaxDepth || !Modifiers())
            return false;
        uint32_t element = 0;
        if (!Byte(element))
            return false;
        switch (element)
        {
        case 0x01: return place == kInReturn || place == kInPointer;
        case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C:
        case 0x0D: case 0x0E: case 0x18: case 0x19: case 0x1C:
            return true;
        case 0x16: return place == kInReturn || place == kInParameter || place == kInLocal;
        case 0x0F: return Type(depth + 1, kInPointer);
        // The inner type gets kInType, which does not allow 0x10, so one by-reference element
        // cannot directly wrap another.
        case 0x10: return (place == kInReturn || place == kInParameter || place == kInLocal) && Type(depth + 1, kInType);
        case 0x11: case 0x12: return TypeToken();
        case 0x13: case 0x1E:
        {
            uint32_t number = 0;
            return Compressed(number) && number <= kMaxCount;
        }
        case 0x14: return Type(depth + 1, kInType) && ArrayShape();
        case 0x15:
        {
            // An instantiation: a byte that must be 0x11 or 0x12, the token of the generic type,
            // then a counted list of arguments.
            uint32_t kind = 0;
            return Byte(kind) && (kind == 0x11 || kind == 0x12) && TypeToken() && Arguments(depth + 1);
        }
        case 0x1B: return Method(depth + 1, true);
        case 0x1D: return Type(depth + 1, kInType);
        default: return false;
        }
    }

    bool ArrayShape()
    {
        // The sizes and the bounds are counted separately, and each may be fewer than the rank but
        // never more. Their values are read only to move past them, so that whatever follows the
        // array is parsed from the right place.
        uint32_t rank = 0, sizes = 0, bounds = 0, value = 0;
        if (!Compressed(rank) || rank == 0 || rank > 32 || !Compressed(sizes) || sizes > rank)
            return false;
        for (uint32_t i = 0; i < sizes; ++i)
            if (!Compressed(value))
                return false;
        if (!Compressed(bounds) || bounds > rank)
            return false;
        for (uint32_t i = 0; i < bounds; ++i)
            if (!Compressed(value))
                return false;
        return true;
    }

    bool Arguments(int depth)
    {
        // Serves both a generic type's arguments and a method specification. An empty list is
        // refused, since an instantiation must supply at least one argument.
        uint32_t count = 0;
        if (!Compressed(count) || count == 0 || count > kMaxCount)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Type(depth, kInType))
                return false;
        return true;
    }

    // A method's signature; a reference's may mark where the variable arguments begin.
    bool Method(int depth, bool reference)
    {
        uint32_t convention = 0, count = 0, generic = 0;
        // The top bit must be clear and the low four bits must be 0 to 5. Bit 0x10 says that a
        // count of generic parameters comes next, ahead of the parameter count.
        if (depth > kMaxDepth || !Byte(convention) || (convention & 0x80) != 0 || (convention & 0x0F) > 5)
            return false;
        if ((convention & 0x10) && (!Compressed(generic) || generic == 0 || generic > kMaxCount))
            return false;
        // The parameter count comes before the return type and does not include it.
        if (!Compressed(count) || count > kMaxCount || !Type(depth, kInReturn))
            return false;
        bool sentinel = false;
        for (uint32_t i = 0; i < count; ++i)
        {
            // The mark is accepted once, and only with convention 5. It is no parameter itself:
            // with a count of 3 and the mark before the third, three types are still read.
            if (reference && !sentinel && (convention & 0x0F) == 5 && m_At < m_End && *m_At == 0x41)
            {
                ++m_At;
                sentinel = true;
            }
            if (!Type(depth, kInParameter))
                return false;
        }
        return true;
    }

    bool Property()
    {
        uint32_t first = 0, count = 0;
        // Bit 0x20 is masked off before the comparison, so both 0x08 and 0x28 pass. The parameter
        // count comes next, then the property's own type, then the parameters.
        if (!Byte(first) || (first & ~0x20u) != 0x08 || !Compressed(count) || count > kMaxCount || !Type(0, kInReturn))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Type(0, kInParameter))
                return false;
        return true;
    }

    bool Locals()
    {
        uint32_t first = 0, count = 0;
        // Read has only peeked at the 0x07, so it is taken here without a second test.
        if (!Byte(first) || !Compressed(count) || count > kMaxCount)
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            // Pinned marks may stand among the modifiers.
            while (m_At < m_End && (*m_At == 0x45 || *m_At == 0x1F || *m_At == 0x20))
            {
                // Steps past the byte while testing it: the pinned mark stands alone, while the
                // other two are followed by a type token. Type could take the modifiers itself but
                // not 0x45, so the mixture has to be used up before it is called.
                if (*m_At++ != 0x45 && !TypeToken())
                    return false;
            }
            if (!Type(0, kInLocal))
                return false;
        }
        return true;
    }

    const uint8_t* m_At;
    const uint8_t* m_End;
    const uint32_t* m_Rows;
};

class ImageCheck
{
public:
    // Keeps the pointer without copying, so the buffer must stay in place until Run returns.
    ImageCheck(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    std::string Run(std::vector<std::string>* references)
    {
        // The order matters, as each step trusts offsets and counts that the one before it has
        // checked, and the first failure skips the rest. Sections and heaps accumulate in the
        // object, so it is good for one run.
        if (!ReadHeaders() || !ReadMetadataRoot() || !ReadTableStream() || !CheckRows() || !CheckEntryPoint())
            return m_Problem;
        if (references != nullptr)
            ReadReferences(*references);
        return std::string();
    }

private:
    struct Section
    {
        // Addresses in the headers and metadata are relative to the loaded image; rawStart and
        // rawSize say where the same bytes lie in the file.
        uint32_t virtualAddress;
        uint32_t virtualSize;
        uint32_t rawStart;
        uint32_t rawSize;
    };

    struct Heap
    {
        // Counted from the start of the file rather than of the metadata, so it can be added
        // directly to m_Data.
        uint32_t offset = 0;
        uint32_t size = 0;
        // Set when the stream is met, so that an empty heap differs from an absent one and a
        // repeated stream is noticed.
        bool present = false;
    };

    bool Fail(const std::string& problem)
    {
        // Always returns false, so that a check can record its problem and leave in one statement.
        m_Problem = problem;
        return false;
    }

    // Compares by subtraction because offset + count could wrap round for large values; the first
    // test keeps the subtraction from going below zero.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= m_Size && count <= m_Size - offset; }
    // These readers check nothing: the caller must first have placed the bytes inside the file
    // with Has or AddressToOffset. Joining single bytes, low byte first, makes them independent of
    // alignment and of the machine's byte order.
    uint32_t U8(uint64_t at) const { return m_Data[at]; }
    uint32_t U16At(uint64_t at) const { return uint32_t(m_Data[at]) | uint32_t(m_Data[at + 1]) << 8; }
    uint32_t U32At(uint64_t at) const { return U16At(at) | U16At(at + 2) << 16; }

    // The file offset of count bytes at an address of the loaded image, all within one section's
    // data; false when the image does not hold them.
    bool AddressToOffset(uint32_t address, uint64_t count, uint64_t& offset) const
    {
        // The first section whose file data holds the whole range wins, and a range that straddles
        // two sections fails. With a section at address 0x2000 and rawStart 0x200, address 0x2010
        // becomes offset 0x210.
        for (const Section& section : m_Sections)
        {
            if (address < section.virtualAddress)
                continue;
            const uint64_t within = uint64_t(address) - section.virtualAddress;
            // The first comparison guarantees that the subtraction in the second cannot wrap.
            // Because at least one byte must lie at the address, even a count of zero fails at the
            // very end of a section.
            if (within >= section.rawSize || count > section.rawSize - within)
                continue;
            offset = section.rawStart + within;
            return true;
        }
        return false;
    }

    // Follows the chain from the executable's first bytes to the runtime header, and leaves behind
    // the sections and the place of the metadata that later steps depend on.
    bool ReadHeaders()
    {
        if (m_Size < 0x40 || m_Data[0] != 'M' || m_Data[1] != 'Z')
            return Fail("it does not begin as an executable image");
        // The four bytes at 0x3C are covered by the minimum size of 0x40 tested above.
        const uint64_t pe = U32At(0x3C);
        if (!Has(pe, 24) || std::memcmp(m_Data + pe, "PE\0\0", 4) != 0)
            return Fail("its image header is missing");
        const uint32_t sectionCount = U16At(pe + 6);
        const uint32_t optionalSize = U16At(pe + 20);
        const uint64_t optional = pe + 24;
        if (optionalSize < 2 || !Has(optional, optionalSize))
            return Fail("its optional header lies outside the file");
        const uint32_t magic = U16At(optional);
        // The wider header, magic 0x20B, has its directory count 16 bytes further on. The magic
        // itself is validated just below, before the offset is used to read.
        const uint64_t directoryCountAt = magic == 0x20B ? 108 : 92;
        if ((magic != 0x10B && magic != 0x20B) || optionalSize < directoryCountAt + 4)
            return Fail("its optional header is of no known kind");
        const uint32_t directoryCount = U32At(optional + directoryCountAt);
        // The fifteenth directory, at eight bytes each after the count. For magic 0x10B that is 92
        // + 4 + 112 = 208, so the optional header must be at least 216 bytes long to hold it.
        const uint64_t cliDirectory = optional + directoryCountAt + 4 + 14 * 8;
        if (directoryCount < 15 || cliDirectory + 8 > optional + optionalSize)
            return Fail("its image names no runtime header");
        const uint64_t sectionTable = optional + optionalSize;
        if (sectionCount == 0 || sectionCount > 96 || !Has(sectionTable, uint64_t(sectionCount) * 40))
            return Fail("its section table lies outside the file");
        for (uint32_t i = 0; i < sectionCount; ++i)
        {
            const uint64_t at = sectionTable + uint64_t(i) * 40;
            // The file stores these fields in another order than Section declares them, hence the
            // offsets 12, 8, 20, 16.
            const Section section = {U32At(at + 12), U32At(at + 8), U32At(at + 20), U32At(at + 16)};
            if (!Has(section.rawStart, section.rawSize))
                return Fail("its section " + Number(i) + " lies outside the file");
            m_Sections.push_back(section);
        }
        const uint32_t cliAddress = U32At(cliDirectory);
        uint64_t cli = 0;
        // The 72 bytes are secured here in one piece, so every field read from the runtime header
        // below, up to offset 39, needs no test of its own.
        if (cliAddress == 0 || U32At(cliDirectory + 4) < 72 || !AddressToOffset(cliAddress, 72, cli))
            return Fail("its runtime header lies outside its sections");
        const uint32_t metadataAddress = U32At(cli + 8);
        m_MetadataSize = U32At(cli + 12);
        m_EntryPoint = U32At(cli + 20);
        if (m_MetadataSize < 20 || !AddressToOffset(metadataAddress, m_MetadataSize, m_Metadata))
            return Fail("its metadata lies outside its sections");
        // The resources at 24 and the signature at 32 are optional, and a zero address means the
        // image has none. Only their place is checked, not what they contain.
        for (const uint64_t directory : {uint64_t(24), uint64_t(32)})
        {
            const uint32_t address = U32At(cli + directory), size = U32At(cli + directory + 4);
            uint64_t unused = 0;
            if (address != 0 && !AddressToOffset(address, size, unused))
                return Fail(directory == 24 ? "its resources lie outside its sections" : "its signature lies outside its sections");
        }
        return true;
    }

    bool ReadMetadataRoot()
    {
        const uint64_t root = m_Metadata;
        if (U32At(root) != 0x424A5342)
            return Fail("its metadata has no signature");
        const uint32_t versionLength = U32At(root + 12);
        // Sixteen bytes stand before the version string, and four after it up to the first stream
        // header. The limit also keeps the sum below from growing out of range.
        if (versionLength > 255 || 20 + uint64_t(versionLength) > m_MetadataSize)
            return Fail("its metadata version is longer than its metadata");
        uint64_t at = root + 16 + versionLength + 2;
        const uint32_t streamCount = U16At(at);
        at += 2;
        for (uint32_t i = 0; i < streamCount; ++i)
        {
            if (at + 8 > root + m_MetadataSize)
                return Fail("its stream headers run past its metadata");
            const uint32_t offset = U32At(at), size = U32At(at + 4);
            at += 8;
            size_t nameLength = 0;
            // Stops at the closing zero, at the end of the metadata or after 32 characters; only
            // the first of these leaves a usable name.
            while (nameLength < 32 && at + nameLength < root + m_MetadataSize && m_Data[at + nameLength] != 0)
                ++nameLength;
            if (nameLength == 32 || at + nameLength >= root + m_MetadataSize)
                return Fail("its stream " + Number(i) + " has no name");
            const std::string name(reinterpret_cast<const char*>(m_Data + at), nameLength);
            // The name and its closing zero are padded to a multiple of four: "#~" takes 4 bytes
            // and "#Strings" takes 12. Without the rounding the next header would be read from the
            // wrong place.
            at += (nameLength + 4) & ~size_t(3);
            if (uint64_t(offset) + size > m_MetadataSize)
                return Fail("its stream '" + name + "' runs past its metadata");
            // Both spellings of the table stream share one heap, so an image with one of each is
            // refused as having it twice. Streams of other names are passed over.
            Heap* heap = name == "#~" || name == "#-" ? &m_Tables
                : name == "#Strings"                  ? &m_Strings
                : name == "#Blob"                     ? &m_Blobs
                : name == "#GUID"                     ? &m_Guids
                : name == "#US"                       ? &m_UserStrings
                                                      : nullptr;
            if (heap == nullptr)
                continue;
            if (heap->present)
                return Fail("its stream '" + name + "' appears twice");
            heap->present = true;
            heap->offset = uint32_t(root + offset);
            heap->size = size;
        }
        if (!m_Tables.present)
            return Fail("its metadata has no tables");
        // CheckColumn tests only where a string starts. A zero as the heap's last byte is what
        // makes every string end inside it, and ReadReferences relies on that when it reads names
        // as C strings.
        if (m_Strings.present && m_Strings.size != 0 && m_Data[m_Strings.offset + m_Strings.size - 1] != 0)
            return Fail("its string heap does not end a string");
        return true;
    }

    bool ReadTableStream()
    {
        const uint64_t start = m_Tables.offset, end = start + m_Tables.size;
        if (m_Tables.size < 24)
            return Fail("its table stream is shorter than its header");
        const uint32_t heapSizes = U8(start + 6);
        // One bit for each table present. Row counts are stored only for those tables, in
        // ascending order, so an absent table takes no space and keeps a count of zero.
        const uint64_t valid = uint64_t(U32At(start + 8)) | uint64_t(U32At(start + 12)) << 32;
        if (valid >> kTableCount != 0)
            return Fail("its table stream names tables of no known kind");
        uint64_t at = start + 24;
        for (int table = 0; table < kTableCount; ++table)
        {
            if ((valid >> table & 1) == 0)
                continue;
            if (at + 4 > end)
                return Fail("its table stream ends within its row counts");
            m_Rows[table] = U32At(at);
            at += 4;
            // 0xFFFFFF is the largest row a token can name, as its upper eight bits hold the
            // table.
            if (m_Rows[table] > 0xFFFFFF)
                return Fail("its metadata table " + std::string(kTableNames[table]) + " claims " + Number(m_Rows[table]) + " rows");
        }
        // Some writers put four more bytes after the counts, and say so.
        if (heapSizes & 0x40)
            at += 4;
        // Each flag widens one heap's indexes from two bytes to four. These sizes must be set
        // before RowSize is called.
        m_StringSize = (heapSizes & 1) ? 4 : 2;
        m_GuidSize = (heapSizes & 2) ? 4 : 2;
        m_BlobSize = (heapSizes & 4) ? 4 : 2;
        // A second pass, because a row's width depends on the counts of other tables: a TypeDef
        // row, for instance, holds indexes into Field and MethodDef, which come later.
        for (int table = 0; table < kTableCount; ++table)
        {
            m_TableStart[table] = at;
            m_RowSize[table] = RowSize(table);
            const uint64_t bytes = uint64_t(m_Rows[table]) * m_RowSize[table];
            // Runs for tables without rows too, so it also catches the four extra bytes above
            // reaching past the end of the stream.
            if (at + bytes > end)
                return Fail("its metadata table " + std::string(kTableNames[table]) + " runs past its table stream");
            at += bytes;
        }
        return true;
    }

    uint32_t IndexSize(int table) const { return m_Rows[table] < 0x10000 ? 2 : 4; }

    uint32_t CodedSize(int coding) const
    {
        const CodedIndex& coded = kCodings[coding];
        uint32_t most = 0;
        for (int i = 0; i < coded.tableCount; ++i)
        {
            if (coded.tables[i] != kNoTable && m_Rows[coded.tables[i]] > most)
                most = m_Rows[coded.tables[i]];
        }
        // The row must fit in what the tag leaves of 16 bits, and the largest table of the coding
        // decides. With two tag bits, 16383 rows still give two bytes, as 16383 << 2 | 3 is
        // 0xFFFF; 16384 rows need four.
        return most < (1u << (16 - coded.tagBits)) ? 2 : 4;
    }

    uint32_t ColumnSize(const Column& column) const
    {
        switch (column.kind)
        {
        case kU16: return 2;
        case kU32: return 4;
        case kString: return m_StringSize;
        case kGuid: return m_GuidSize;
        case kBlob: return m_BlobSize;
        case kIndex:
        case kList: return IndexSize(column.target);
        case kCoded: return CodedSize(column.target);
        default: return 0;
        }
    }

    uint32_t RowSize(int table) const
    {
        uint32_t size = 0;
        for (const Column* column = Schemas()[size_t(table)].columns; column->kind != kEnd; ++column)
            size += ColumnSize(*column);
        return size;
    }

    std::string Where(int table, uint32_t row) const
    {
        // Rows are counted from zero in the loops but from one in the format and in messages.
        return "its metadata table " + std::string(kTableNames[table]) + " row " + Number(row + 1);
    }

    // The blob's bytes are [contentStart, contentStart + contentLength) of the file.
    bool CheckBlob(uint32_t index, int table, uint32_t row, uint64_t& contentStart, uint64_t& contentLength)
    {
        if (!m_Blobs.present || index >= m_Blobs.size)
            return Fail(Where(table, row) + " names blob " + Number(index) + " beyond its blob heap of " + Number(m_Blobs.size) + " bytes");
        // left is at least one here, so the first length byte can be read; the longer forms test
        // left before reading on.
        const uint64_t at = uint64_t(m_Blobs.offset) + index, left = m_Blobs.size - index;
        const uint32_t first = U8(at);
        // The length uses the same encoding as SignatureReader::Compressed. The bytes 0x81 0x02
        // give a header of 2 and a length of 258, so the blob takes 260 bytes of the heap.
        uint64_t header = 0, length = 0;
        if ((first & 0x80) == 0)
            header = 1, length = first;
        else if ((first & 0xC0) == 0x80 && left >= 2)
            header = 2, length = (first & 0x3F) << 8 | U8(at + 1);
        else if ((first & 0xE0) == 0xC0 && left >= 4)
            header = 4, length = uint64_t(first & 0x1F) << 24 | U8(at + 1) << 16 | U8(at + 2) << 8 | U8(at + 3);
        else
            return Fail(Where(table, row) + " names blob " + Number(index) + ", whose length cannot be read");
        if (header + length > left)
            return Fail(Where(table, row) + " names blob " + Number(index) + ", which runs past its blob heap");
        contentStart = at + header;
        contentLength = length;
        return true;
    }

    // The column must be passed as a reference into Schemas, not to a copy, since its address
    // gives its number. Tests a value already read from the row, and relies on every row count
    // being known.
    bool CheckColumn(const Column& column, uint32_t value, int table, uint32_t row)
    {
        switch (column.kind)
        {
        case kString:
            if (!m_Strings.present || value >= m_Strings.size)
                return Fail(Where(table, row) + " names string " + Number(value) + " beyond its string heap of " + Number(m_Strings.size) + " bytes");
            return true;
        case kGuid:
            // GUIDs are counted from one in units of 16 bytes, and zero means none: a heap of 48
            // bytes allows the values 1 to 3.
            if (value != 0 && (!m_Guids.present || value > m_Guids.size / 16))
                return Fail(Where(table, row) + " names GUID " + Number(value) + " beyond its GUID heap");
            return true;
        case kBlob:
        {
            uint64_t start = 0, length = 0;
            if (!CheckBlob(value, table, row, start, length))
                return false;
            const SignatureKind kind = SignatureOf(table, int(&column - Schemas()[size_t(table)].columns));
            // The row counts go along so that the type tokens inside the signature can be tested
            // against them.
            if (kind != kNoSignature && !SignatureReader(m_Data + start, m_Data + start + length, m_Rows).Read(kind))
                return Fail(Where(table, row) + " holds a signature that cannot be read");
            return true;
        }
        case kIndex:
        case kList:
        {
            // A list that starts one past the last row is empty: with 10 methods, a final type
            // without any may hold 11. Zero passes for both kinds.
            const uint32_t most = m_Rows[column.target] + (column.kind == kList ? 1 : 0);
            if (value > most)
                return Fail(Where(table, row) + " names row " + Number(value) + " of table " + kTableNames[column.target] + ", which has "
                    + Number(m_Rows[column.target]));
            return true;
        }
        case kCoded:
        {
            const CodedIndex& coded = kCodings[column.target];
            const uint32_t tag = value & ((1u << coded.tagBits) - 1), target = value >> coded.tagBits;
            // Row zero means no row, whichever tag comes with it, so this precedes the test of the
            // tag.
            if (target == 0)
                return true;
            if (int(tag) >= coded.tableCount || coded.tables[tag] == kNoTable)
                return Fail(Where(table, row) + " names a table of no known kind (" + Hex(value) + ")");
            if (target > m_Rows[coded.tables[tag]])
                return Fail(Where(table, row) + " names row " + Number(target) + " of table " + kTableNames[coded.tables[tag]]
                    + ", which has " + Number(m_Rows[coded.tables[tag]]));
            return true;
        }
        default: return true;
        }
    }

    // A method body: its header, its instructions and its exception sections, within one section.
    bool CheckMethodBody(uint32_t address, uint32_t row)
    {
        uint64_t at = 0;
        // Only one byte is asked for at first, because its low two bits decide how long the header
        // is.
        if (!AddressToOffset(address, 1, at))
            return Fail(Where(kMethodDef, row) + " places its body outside the image's sections");
        const uint32_t first = U8(at);
        if ((first & 3) == 2)
        {
            // In the short form the header is one byte and its upper six bits are the code size:
            // 0x2A means 10 bytes of code and 11 in all.
            if (!AddressToOffset(address, 1 + (first >> 2), at))
                return Fail(Where(kMethodDef, row) + " has a body that runs past its section");
            return true;
        }
        if ((first & 3) != 3 || !AddressToOffset(address, 12, at))
            return Fail(Where(kMethodDef, row) + " has a body of no known kind");
        const uint32_t flags = U16At(at);
        // The top four bits give the header's length in units of four bytes, so 3 means 12. A
        // smaller value would not cover the fields read here.
        const uint32_t headerSize = (flags >> 12) * 4;
        const uint64_t codeSize = U32At(at + 4);
        if (headerSize < 12 || !AddressToOffset(address, headerSize + codeSize, at))
            return Fail(Where(kMethodDef, row) + " has a body that runs past its section");
        // Extra sections begin at the next multiple of four of the address, not of the file
        // offset. A body at 0x2050 with a header of 12 and 0x15 bytes of code ends at 0x2071, so
        // they start at 0x2074.
        uint64_t next = (uint64_t(address) + headerSize + codeSize + 3) & ~uint64_t(3);
        bool more = (flags & 0x8) != 0;
        while (more)
        {
            uint64_t section = 0;
            // next is kept in 64 bits so that the sums above cannot wrap; it must be tested before
            // it is narrowed to an address.
            if (next > 0xFFFFFFFFu || !AddressToOffset(uint32_t(next), 4, section))
                return Fail(Where(kMethodDef, row) + " has exception clauses past its section");
            const uint32_t kind = U8(section);
            // Bit 0x40 selects a size of three bytes, taken by shifting the kind out of the word;
            // otherwise the size is the single byte after the kind.
            const uint64_t size = (kind & 0x40) ? (U32At(section) >> 8) : U8(section + 1);
            // The minimum of four guarantees that next moves forward, so the loop ends even when
            // every section claims another one follows.
            if (size < 4 || !AddressToOffset(uint32_t(next), size, section))
                return Fail(Where(kMethodDef, row) + " has exception clauses past its section");
            more = (kind & 0x80) != 0;
            next = (next + size + 3) & ~uint64_t(3);
        }
        return true;
    }

    bool CheckRows()
    {
        for (int table = 0; table < kTableCount; ++table)
        {
            // This pointer is handed on by element to CheckColumn and is compared below to
            // recognise the first column.
            const Column* columns = Schemas()[size_t(table)].columns;
            for (uint32_t row = 0; row < m_Rows[table]; ++row)
            {
                uint64_t at = m_TableStart[table] + uint64_t(row) * m_RowSize[table];
                for (const Column* column = columns; column->kind != kEnd; ++column)
                {
                    const uint32_t size = ColumnSize(*column);
                    // Every column is two or four bytes wide. ReadTableStream has already placed
                    // the whole table inside its stream, so these reads need no test.
                    const uint32_t value = size == 2 ? U16At(at) : U32At(at);
                    if (!CheckColumn(*column, value, table, row))
                        return false;
                    // The runtime reads a constant by its type, which must be one a constant can have.
                    if (table == kConstant && column == columns && !IsConstantType(value & 0xFF))
                        return Fail(Where(table, row) + " holds a constant of no known type");
                    // The first column is the address of the body; zero means that the method has
                    // none in this image.
                    if (table == kMethodDef && column == columns && value != 0 && !CheckMethodBody(value, row))
                        return false;
                    if (table == kFieldRVA && column == columns)
                    {
                        uint64_t unused = 0;
                        // The row does not say how long the data is, so only its first byte is
                        // required to lie in a section.
                        if (!AddressToOffset(value, 1, unused))
                            return Fail(Where(table, row) + " places a field's data outside the image's sections");
                    }
                    at += size;
                }
            }
        }
        return true;
    }

    // The name of every assembly reference; the rows are known to be whole by now.
    void ReadReferences(std::vector<std::string>& out) const
    {
        const Column* columns = Schemas()[kAssemblyRef].columns;
        for (uint32_t row = 0; row < m_Rows[kAssemblyRef]; ++row)
        {
            uint64_t at = m_TableStart[kAssemblyRef] + uint64_t(row) * m_RowSize[kAssemblyRef];
            // The name follows the version, the flags and the public key.
            for (const Column* column = columns; column != columns + 6; ++column)
                at += ColumnSize(*column);
            // A string index is as wide here as in every other table, two or four bytes by
            // m_StringSize.
            const uint32_t name = m_StringSize == 2 ? U16At(at) : U32At(at);
            // The pointer is read as a C string and copied into the vector. CheckRows has bounded
            // the index, and the heap is known to end in a zero.
            out.push_back(reinterpret_cast<const char*>(m_Data + m_Strings.offset + name));
        }
    }

    bool CheckEntryPoint()
    {
        // Zero means that no entry point is named, which is accepted.
        if (m_EntryPoint == 0)
            return true;
        const uint32_t table = m_EntryPoint >> 24, row = m_EntryPoint & 0xFFFFFF;
        // m_Rows is indexed only after the table is known to be one of the two allowed; the top
        // byte of a token could otherwise reach past the array.
        if ((table != kMethodDef && table != kFile) || row == 0 || row > m_Rows[table])
            return Fail("its entry point " + Hex(m_EntryPoint) + " names no method of it");
        return true;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    // Set by Fail and returned by Run as the answer.
    std::string m_Problem;
    std::vector<Section> m_Sections;
    // An offset in the file, while the address it came from is relative to the loaded image.
    uint64_t m_Metadata = 0;
    uint32_t m_MetadataSize = 0;
    uint32_t m_EntryPoint = 0;
    Heap m_Tables, m_Strings, m_Blobs, m_Guids, m_UserStrings;
    // Filled by ReadTableStream and read nearly everywhere after that: index widths, bounds of
    // indexes, tokens in signatures and the entry point all depend on it.
    uint32_t m_Rows[kTableCount] = {};
    uint32_t m_RowSize[kTableCount] = {};
    // File offsets; together with m_RowSize they give the place of any row as start + row * size.
    uint64_t m_TableStart[kTableCount] = {};
    uint32_t m_StringSize = 2, m_GuidSize = 2, m_BlobSize = 2;
};
}

std::string CheckManagedAssemblyImage(const void* data, size_t size, std::vector<std::string>* references)
{
    // Only a null pointer is caught here; a buffer that is merely too short is refused by the
    // header check.
    if (data == nullptr)
        return "it is empty";
    return ManagedImage::ImageCheck(static_cast<const uint8_t*>(data), size).Run(references);
}

namespace
{
// A magic number, the format's major and minor version, the GUID of the module they describe,
// then a table of where their sections lie.
const uint64_t kSymbolFileMagic = 0x45e82623fd7fa614ull;
const uint32_t kSymbolFileMajorVersion = 50;
// The magic takes 8 bytes and the two version numbers 4 each, which puts the GUID at 16; its 16
// bytes end the header at 32.
const size_t kSymbolFileGuidOffset = 16;
const size_t kSymbolFileHeaderSize = 32;
// The table's words: the file's size, then each section's place and, for tables, its entries.
enum SymbolTableWord
{
    // Each value is the position of a word in the file, so the order is the layout and nothing can
    // be inserted.
    kTotalFileSize,
    kDataSectionOffset,
    kDataSectionSize,
    kCompileUnitCount,
    kCompileUnitTableOffset,
    kCompileUnitTableSize,
    kSourceCount,
    kSourceTableOffset,
    kSourceTableSize,
    kMethodCount,
    kMethodTableOffset,
    kMethodTableSize,
    kTypeCount,
    kAnonymousScopeCount,
    kAnonymousScopeTableOffset,
    kAnonymousScopeTableSize,
    // More words than are named above. It also serves CheckSymbolFile as the mark for a section
    // that counts no entries, since it is no valid position in the table.
    kSymbolTableWords = 20
};
// 32 + 4 * 20 = 112 bytes, the least a symbol file can have and the first offset at which a
// section may lie.
const size_t kSymbolFileTableEnd = kSymbolFileHeaderSize + 4 * kSymbolTableWords;

// Copies the bytes, as the position need not be aligned for a 32-bit read. The word is taken in
// the machine's byte order, and the caller must know that four bytes are there.
uint32_t ReadSymbolWord(const std::string& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof(word));
    return word;
}
}

std::string CheckSymbolFile(const std::string& bytes, const unsigned char* moduleGuid)
{
    uint64_t magic = 0;
    // A file too short for the header and table leaves the magic at zero, so it fails the next
    // comparison, and everything read from the table afterwards is known to be present.
    if (bytes.size() >= kSymbolFileTableEnd)
        std::memcpy(&magic, bytes.data(), sizeof(magic));
    if (magic != kSymbolFileMagic)
        return "is no symbol file";
    const uint32_t major = ReadSymbolWord(bytes, sizeof(magic));
    if (major != kSymbolFileMajorVersion)
        return "is a symbol file of another format (version " + std::to_string(major) + ")";
    // Without a module GUID there is nothing to match, so the file is refused just as it is for a
    // different GUID.
    if (moduleGuid == nullptr || std::memcmp(bytes.data() + kSymbolFileGuidOffset, moduleGuid, 16) != 0)
        return "is the symbol file of another build of the assembly";
    uint32_t table[kSymbolTableWords];
    for (size_t word = 0; word < kSymbolTableWords; ++word)
        table[word] = ReadSymbolWord(bytes, kSymbolFileHeaderSize + 4 * word);
    // The sizes must agree exactly, and the message tells a truncated file from one with extra
    // bytes.
    if (table[kTotalFileSize] != bytes.size())
    {
        return (table[kTotalFileSize] > bytes.size() ? "is cut short: it holds " : "holds more than its header gives: ")
            + std::to_string(bytes.size()) + " of the " + std::to_string(table[kTotalFileSize]) + " bytes its header gives";
    }
    // Each section and table within the file, and each table large enough for the entries it counts.
    const struct
    {
        const char* name;
        // Positions in the table, not the values themselves, so one loop can look up each
        // section's figures.
        SymbolTableWord offset, size, count;
        uint32_t entrySize;
    } sections[] = {
        {"data section", kDataSectionOffset, kDataSectionSize, kSymbolTableWords, 0},
        {"compile unit table", kCompileUnitTableOffset, kCompileUnitTableSize, kCompileUnitCount, 8},
        {"source table", kSourceTableOffset, kSourceTableSize, kSourceCount, 8},
        {"method table", kMethodTableOffset, kMethodTableSize, kMethodCount, 12},
        {"anonymous scope table", kAnonymousScopeTableOffset, kAnonymousScopeTableSize, kAnonymousScopeCount, 8},
    };
    for (const auto& section : sections)
    {
        // Widened to 64 bits so that the sum of offset and size below cannot wrap.
        const uint64_t offset = table[section.offset], size = table[section.size];
        // An empty section may have any offset up to the file's end, zero included, which is what
        // lets a table of zeros pass.
        if (offset < kSymbolFileTableEnd && size > 0)
            return std::string("its ") + section.name + " overlaps its header";
        if (offset + size > bytes.size())
            return std::string("its ") + section.name + " (" + std::to_string(size) + " bytes at " + std::to_string(offset) + ") lies outside the file";
        // The data section has no count and is left out. The product is taken in 64 bits: ten
        // methods of 12 bytes need a method table of at least 120 bytes, and a larger one is
        // accepted.
        if (section.count != kSymbolTableWords && uint64_t(table[section.count]) * section.entrySize > size)
            return std::string("its ") + section.name + " counts " + std::to_string(table[section.count]) + " entries in " + std::to_string(size) + " bytes";
    }
    return std::string();
}

std::string MakeEmptySymbolFile(const unsigned char* moduleGuid)
{
    // All zero past the header, the table describes no section; its size is the file's. The
    // table is padded as the runtime's reader may read a word or two past it.
    std::string bytes(kSymbolFileHeaderSize + 128, '\0');
    // Written in the machine's byte order, the same way CheckSymbolFile reads it back. The minor
    // version is not set and stays zero.
    std::memcpy(&bytes[0], &kSymbolFileMagic, sizeof(kSymbolFileMagic));
    std::memcpy(&bytes[sizeof(kSymbolFileMagic)], &kSymbolFileMajorVersion, sizeof(kSymbolFileMajorVersion));
    // With no GUID the field stays zero.
    if (moduleGuid != nullptr)
        std::memcpy(&bytes[kSymbolFileGuidOffset], moduleGuid, 16);
    // 32 + 128 = 160, which must equal the length of the string because CheckSymbolFile compares
    // the two exactly.
    const uint32_t size = uint32_t(bytes.size());
    std::memcpy(&bytes[kSymbolFileHeaderSize], &size, sizeof(size));
    return bytes;
}
