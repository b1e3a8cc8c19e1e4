/*
 * Interns property names as indexes and keeps, per sheet, the floats, vectors, matrices and
 * texture environments stored under them. Names go through FastPropertyName::SetName into one
 * shared table, which CleanupFastPropertyNames drops together with the matrix row names derived
 * from it. SetMatrix stores a matrix twice, whole and as four row vectors, and a rectangle
 * texture's size is stored as a vector too. Texture entries point at that vector inside their own
 * sheet, so copying a sheet has to rebuild these pointers. A sheet owns its texture environments
 * and deletes them.
 */
#include "External/varnix/Library/properties.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "External/varnix/Library/texenv.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Varnix
{
namespace
{
// Text to index, and back. The reverse array points at the map's own keys, which never move.
// Looking a name up compares it as it is: names are looked up on every script property call, and
// making a string of each would allocate for the longer ones.
struct NameTable
{
    std::map<std::string, int, std::less<>> byText;
    std::vector<const char*> byIndex;
};

// Names are interned from static initialisers of any unit, so the table is made on first use.
NameTable*& Table()
{
    // The pointer is returned by reference so that SetName can create the table and
    // CleanupFastPropertyNames can set it back to null.
    static NameTable* table = nullptr;
    return table;
}

// The four row names of a matrix property, built once per matrix name.
struct MatrixPropertys
{
    FastPropertyName rows[4];
};
std::unordered_map<int, MatrixPropertys>* s_MatrixProps = nullptr;

const MatrixPropertys& GetMatrixRowNames(FastPropertyName name)
{
    if (s_MatrixProps == nullptr)
        s_MatrixProps = new std::unordered_map<int, MatrixPropertys>();
    // Keyed by the index of the matrix name. References into an unordered_map survive later
    // insertions, so the result stays usable until CleanupFastPropertyNames.
    auto found = s_MatrixProps->find(name.index);
    if (found != s_MatrixProps->end())
        return found->second;
    MatrixPropertys rows;
    const std::string base = name.GetName();
    // For a matrix "_World" the rows are named "_World_0" to "_World_3".
    static const char* const kSuffixes[4] = {"_0", "_1", "_2", "_3"};
    for (int k = 0; k < 4; ++k)
        rows.rows[k].SetName((base + kSuffixes[k]).c_str());
    return s_MatrixProps->emplace(name.index, rows).first->second;
}

FastPropertyName TexelSizeName(FastPropertyName name)
{
    // "_MainTex" gives "_MainTex_TexelSize"; the text is built and looked up on each call.
    return FastPropertyName((std::string(name.GetName()) + "_TexelSize").c_str());
}

const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const char* const kPropertiesFile = "External/varnix/Library/properties";
// Given to the log as the place of a dimension mismatch; the two values tell which setter was
// called.
const int kSetTextureErrorLine = 256;
const int kSetTextureWithPlacementErrorLine = 289;
}

void FastPropertyName::SetName(const char* name)
{
    NameTable*& table = Table();
    if (table == nullptr)
        table = new NameTable();
    // Null and the empty string share one index.
    if (name == nullptr)
        name = "";
    auto found = table->byText.find(name);
    if (found != table->byText.end())
    {
        index = found->second;
        return;
    }
    // The next index is the number of names so far: after three names (0 to 2) a new one gets 3.
    // Names are not removed singly, so the indexes have no gaps.
    index = (int)table->byIndex.size();
    auto inserted = table->byText.emplace(name, index).first;
    table->byIndex.push_back(inserted->first.c_str());
}

const char* FastPropertyName::GetName() const
{
    const NameTable* table = Table();
    // Catches a name that was never set, and an index from before a cleanup that the new table has
    // not reached yet.
    if (table == nullptr || index < 0 || index >= (int)table->byIndex.size())
        return "<noninit>";
    return table->byIndex[index];
}

int GetFastPropertyNameCount()
{
    const NameTable* table = Table();
    return table != nullptr ? (int)table->byIndex.size() : 0;
}

// Numbering starts again at 0 afterwards, so a FastPropertyName kept across this call may give
// another name or "<noninit>".
void CleanupFastPropertyNames()
{
    delete Table();
    Table() = nullptr;
    // The row names are keyed by index and must go with the table: index 5 could next be a
    // different matrix, which would find the rows of the old one.
    delete s_MatrixProps;
    s_MatrixProps = nullptr;
}

std::string GetTextureDimensionName(int dimension)
{
    // Indexed by the dimension's number, so 2 gives "2D". A number outside the table comes back as
    // digits, 9 as "9".
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "2D rectangle", "any"};
    if (dimension >= 0 && dimension < (int)(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[dimension];
    return std::to_string(dimension);
}

PropertySheet::PropertySheet()
{
}

PropertySheet::PropertySheet(const PropertySheet& other)
    : m_Floats(other.m_Floats)
    , m_Vectors(other.m_Vectors)
    , m_Matrices(other.m_Matrices)
{
    // Texture entries cannot be copied like the plain values: both sheets would then delete the
    // same environments, and the copy would point at the other sheet's texel-size vectors.
    CopyTexEnvsFrom(other);
}

PropertySheet::~PropertySheet()
{
    DeleteTexEnvs();
}

void PropertySheet::CopyTexEnvsFrom(const PropertySheet& other)
{
    for (const auto& source : other.m_TexEnvs)
    {
        TexEnvProperty& entry = m_TexEnvs[source.first];
        entry.texEnv = new TexEnv(*source.second.texEnv);
        entry.texelSize = nullptr;
        SetupTexEnvProperty(source.first, entry, &source.second);
    }
}

// Empties the whole sheet, plain values included. An environment leaves the texture users before
// it is deleted.
void PropertySheet::DeleteTexEnvs()
{
    for (auto& entry : m_TexEnvs)
    {
        entry.second.texEnv->RemoveFromTextureUsers();
        delete entry.second.texEnv;
    }
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Vectors.clear();
    m_Matrices.clear();
}

// A missing float reads as 0, just like one set to 0; FindFloat tells the two apart.
float PropertySheet::GetFloat(FastPropertyName name) const
{
    auto found = m_Floats.find(name);
    return found != m_Floats.end() ? found->second : 0.0f;
}

const float* PropertySheet::FindFloat(FastPropertyName name) const
{
    auto found = m_Floats.find(name);
    return found != m_Floats.end() ? &found->second : nullptr;
}

// A missing vector gives a reference to the shared zero vector, and nothing is added to the sheet.
const Vector4f& PropertySheet::GetVector(FastPropertyName name) const
{
    auto found = m_Vectors.find(name);
    return found != m_Vectors.end() ? found->second : kZeroVector;
}

const Vector4f* PropertySheet::FindColor(FastPropertyName name) const
{
    auto found = m_Vectors.find(name);
    return found != m_Vectors.end() ? &found->second : nullptr;
}

const Matrix4x4f* PropertySheet::GetMatrix(FastPropertyName name) const
{
    auto found = m_Matrices.find(name);
    return found != m_Matrices.end() ? &found->second : nullptr;
}

TexEnv* PropertySheet::GetTexEnv(FastPropertyName name) const
{
    auto found = m_TexEnvs.find(name);
    return found != m_TexEnvs.end() ? found->second.texEnv : nullptr;
}

const PropertySheet::TexEnvProperty* PropertySheet::FindTexEnvProperty(FastPropertyName name) const
{
    auto found = m_TexEnvs.find(name);
    return found != m_TexEnvs.end() ? &found->second : nullptr;
}

// Derived vectors count as well: after SetMatrix on "_World", "_World_0" is a property too.
bool PropertySheet::HasProperty(FastPropertyName name) const
{
    return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Matrices.count(name) != 0 || m_TexEnvs.count(name) != 0;
}

void PropertySheet::SetFloat(FastPropertyName name, float value)
{
    m_Floats[name] = value;
}

void PropertySheet::SetVector(FastPropertyName name, float x, float y, float z, float w)
{
    m_Vectors[name] = Vector4f(x, y, z, w);
}

void PropertySheet::SetVector(FastPropertyName name, const float* four)
{
    m_Vectors[name] = Vector4f(four[0], four[1], four[2], four[3]);
}

void PropertySheet::SetVectorIndexed(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
    {
        ErrorString(Format("Cannot set component %d of vector property '%s': the index must be 0 to 3", index, name.GetName()));
        return;
    }
    // A missing vector starts from zeros: setting component 2 to 5 gives (0, 0, 5, 0).
    GetOrCreateVector(name, kZeroVector)[index] = value;
}

Vector4f& PropertySheet::GetOrCreateVector(FastPropertyName name, const Vector4f& initial)
{
    // emplace leaves an existing value alone; the initial value is used for a new entry only.
    return m_Vectors.emplace(name, initial).first->second;
}

// Adds the whole matrix only. The row vectors come from GetOrCreateMatrixPlaces, and writing
// through this reference does not update them.
Matrix4x4f& PropertySheet::GetOrCreateMatrix(FastPropertyName name, const Matrix4x4f& initial)
{
    return m_Matrices.emplace(name, initial).first->second;
}

void PropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    WriteMatrix(GetOrCreateMatrixPlaces(name), matrix);
}

PropertySheet::MatrixPlaces PropertySheet::GetOrCreateMatrixPlaces(FastPropertyName name)
{
    const MatrixPropertys& rows = GetMatrixRowNames(name);
    MatrixPlaces places;
    // The addresses are kept while further entries are added, so this relies on the vector map not
    // moving its elements on insertion.
    for (int k = 0; k < 4; ++k)
        places.rows[k] = &m_Vectors[rows.rows[k]];
    places.matrix = &m_Matrices[name];
    return places;
}

void PropertySheet::WriteMatrix(const MatrixPlaces& places, const Matrix4x4f& matrix)
{
    // Each row is read in steps of 4: row 1 gets elements 1, 5, 9 and 13. Rows and whole matrix
    // are written together so that the two forms agree.
    const float* m = matrix.GetPtr();
    for (int k = 0; k < 4; ++k)
        *places.rows[k] = Vector4f(m[k], m[4 + k], m[8 + k], m[12 + k]);
    *places.matrix = matrix;
}

PropertySheet::TexEnvProperty& PropertySheet::GetOrCreateTexEnvProperty(FastPropertyName name)
{
    auto found = m_TexEnvs.find(name);
    if (found != m_TexEnvs.end())
        return found->second;
    // A new entry starts with a default environment, so scale, offset or rotation can be set
    // before there is a texture.
    TexEnvProperty entry;
    entry.texEnv = new TexEnv();
    entry.texelSize = nullptr;
    return m_TexEnvs.emplace(name, entry).first->second;
}

// Takes ownership of the environment and deletes the one it replaces.
void PropertySheet::AddTexEnv(FastPropertyName name, TexEnv* texEnv)
{
    auto found = m_TexEnvs.find(name);
    if (found != m_TexEnvs.end())
    {
        // Without this test, handing in the environment already stored would delete it and keep
        // the dead pointer.
        if (found->second.texEnv == texEnv)
            return;
        delete found->second.texEnv;
        found->second.texEnv = texEnv;
        // The size belonged to the old environment. Only the link is dropped; the vector itself
        // stays in the sheet.
        found->second.texelSize = nullptr;
        return;
    }
    TexEnvProperty entry;
    entry.texEnv = texEnv;
    entry.texelSize = nullptr;
    m_TexEnvs.emplace(name, entry);
}

void PropertySheet::SetupTexEnvTexelSize(FastPropertyName name, TexEnvProperty& entry)
{
    if (entry.texelSize != nullptr)
        return;
    // A texel-size vector already in the sheet keeps its value; (1, 1, 0, 0) is for a new one.
    entry.texelSize = &GetOrCreateVector(TexelSizeName(name), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
}

void PropertySheet::SetupTexEnvProperty(FastPropertyName name, TexEnvProperty& entry, const TexEnvProperty* source)
{
    if (source == nullptr || source->texelSize == nullptr)
    {
        entry.texelSize = nullptr;
        return;
    }
    // The source's value is read before anything is inserted: the source may be this sheet's.
    const Vector4f value = *source->texelSize;
    // The size belongs to the environment just copied, so it replaces a vector already stored
    // here, even when AddSheet was told not to overwrite.
    entry.texelSize = &GetOrCreateVector(TexelSizeName(name), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    *entry.texelSize = value;
}

void PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    AssignTexture(name, texture, nullptr, kSetTextureErrorLine);
}

void PropertySheet::SetTextureWithPlacement(FastPropertyName name, Texture* texture, float scaleX, float scaleY, float offsetX, float offsetY)
{
    const float placement[4] = {scaleX, scaleY, offsetX, offsetY};
    AssignTexture(name, texture, placement, kSetTextureWithPlacementErrorLine);
}

void PropertySheet::AssignTexture(FastPropertyName name, Texture* texture, const float* placement, int errorLine)
{
    TexEnvProperty& entry = GetOrCreateTexEnvProperty(name);
    TexEnv& texEnv = *entry.texEnv;
    // Taking the texture away keeps the entry and its environment, so GetTexEnv still finds them.
    if (texture == nullptr)
    {
        texEnv.SetTextureInfo(0, 0, kTexDimNone);
        entry.texelSize = nullptr;
        return;
    }

    const TextureDimension dimension = texture->GetDimension();
    texEnv.SetTextureInfo(texture->GetInstanceID(), (unsigned)texture->GetInstanceID(), dimension);
    // SetTexture passes null here and so sends neither scale nor offset.
    if (placement != nullptr)
    {
        texEnv.SetTextureOffset(placement[2], placement[3]);
        texEnv.SetTextureScale(placement[0], placement[1]);
    }

    // Only rectangle textures link a size vector: the texel size in x and y, the width and height
    // in z and w.
    if (dimension == kTexDimRect)
    {
        SetupTexEnvTexelSize(name, entry);
        *entry.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetGLWidth(), (float)texture->GetGLHeight());
    }
    else
        entry.texelSize = nullptr;

    // The check follows the assignment: a mismatch is logged, but the texture stays assigned.
    const TextureDimension declared = texEnv.GetDefaultTexDim();
    if (declared == kTexDimAny || dimension == declared)
        return;
    const std::string message = Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
        GetTextureDimensionName(dimension).c_str(), GetTextureDimensionName(declared).c_str(), name.GetName());
    DebugStringToFile(message, 0, kPropertiesFile, errorLine, kLogError);
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    GetOrCreateTexEnvProperty(name).texEnv->SetTextureScale(x, y);
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    GetOrCreateTexEnvProperty(name).texEnv->SetTextureOffset(x, y);
}

void PropertySheet::SetTextureRotation(FastPropertyName name, float degrees)
{
    GetOrCreateTexEnvProperty(name).texEnv->SetTextureRotation(degrees);
}

void PropertySheet::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int index, float value)
{
    // Checked before the entry is looked up, so a bad index adds no property.
    if (index < 0 || index > 3)
    {
        ErrorString(Format("Cannot set component %d of the scale and offset of texture property '%s': the index must be 0 to 3", index,
            name.GetName()));
        return;
    }
    GetOrCreateTexEnvProperty(name).texEnv->SetTextureScaleAndOffsetIndexed(index, value);
}

void PropertySheet::AddSheet(const PropertySheet& other, bool overwrite)
{
    // With overwrite, the texture loop would delete each environment of this sheet and then copy
    // from it.
    if (&other == this)
        return;
    for (const auto& value : other.m_Floats)
    {
        // The index operator replaces a value already present, while insert keeps it.
        if (overwrite)
            m_Floats[value.first] = value.second;
        else
            m_Floats.insert(value);
    }
    for (const auto& value : other.m_Vectors)
    {
        if (overwrite)
            m_Vectors[value.first] = value.second;
        else
            m_Vectors.insert(value);
    }
    for (const auto& value : other.m_Matrices)
    {
        if (overwrite)
            m_Matrices[value.first] = value.second;
        else
            m_Matrices.insert(value);
    }
    for (const auto& source : other.m_TexEnvs)
    {
        auto found = m_TexEnvs.find(source.first);
        if (found == m_TexEnvs.end())
        {
            // The null environment is only a placeholder, filled in below before the entry is
            // read.
            TexEnvProperty empty = {nullptr, nullptr};
            found = m_TexEnvs.emplace(source.first, empty).first;
        }
        else if (!overwrite)
            continue;
        else
        {
            found->second.texEnv->RemoveFromTextureUsers();
            delete found->second.texEnv;
        }
        found->second.texEnv = new TexEnv(*source.second.texEnv);
        SetupTexEnvProperty(source.first, found->second, &source.second);
    }
}

// Blends the floats and vectors of a only: one found just in b is skipped, and one missing from b
// blends towards 0. With 2 in a, 6 in b and t = 0.25 the result is 2 * 0.75 + 0.25 * 6 = 3. t is
// not clamped, so values outside 0 to 1 extrapolate. Matrices and textures are not touched.
void PropertySheet::LerpProperties(const PropertySheet& a, const PropertySheet& b, float t)
{
    for (const auto& value : a.m_Floats)
    {
        const float av = value.second;
        const float bv = b.GetFloat(value.first);
        m_Floats[value.first] = av * (1.0f - t) + t * bv;
    }
    for (const auto& value : a.m_Vectors)
    {
        // Both vectors are copied before the result is written, so this sheet may itself be a or
        // b.
        const Vector4f av = value.second;
        const Vector4f bv = b.GetVector(value.first);
        Vector4f blended;
        for (int i = 0; i < 4; ++i)
            blended[i] = t * bv[i] + (1.0f - t) * av[i];
        m_Vectors[value.first] = blended;
    }
}
}
