#pragma once
// Shader property names interned to small integers, and the property sheet: the floats,
// vectors, matrices and texture environments a pass reads at draw time, keyed by those
// integers so that drawing never compares text.
#include <map>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

class Texture;

namespace Varnix
{
class TexEnv;

// A property name as its index in the one global name table; -1 when unset. Indices follow the
// order in which names were first interned anywhere, so maps keyed by names iterate in that
// order, not alphabetically.
struct FastPropertyName
{
    int index;

    FastPropertyName() : index(-1) {}
    explicit FastPropertyName(const char* name) : index(-1) { SetName(name); }

    void Init(const char* name) { SetName(name); }
    // Takes the name's existing index, or appends the name to the table.
    void SetName(const char* name);
    // The interned text; "<noninit>" when unset or not in the table.
    const char* GetName() const;
    bool IsValid() const { return index >= 0; }

    bool operator<(const FastPropertyName& other) const { return index < other.index; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }

    // Stored as the text, so indices never reach a file; reading interns it.
    DECLARE_SERIALIZE(FastPropertyName)
};

// The number of names interned so far, which is the index the next new name gets.
int GetFastPropertyNameCount();
// Frees the name table; nothing may intern or look up a name afterwards (shutdown only).
void CleanupFastPropertyNames();

// The text of a texture dimension in messages; a value outside the table prints as its number.
std::string GetTextureDimensionName(int dimension);

// Values by property name. Copies are deep: each copy owns its texture environments, whose
// texel-size links point into the copy's own vectors.
class PropertySheet
{
public:
    // A texture property: its environment (owned by the sheet) and, for rectangle textures, a
    // link to the sheet's "<name>_TexelSize" vector. The vector's map node must outlive the link.
    struct TexEnvProperty
    {
        TexEnv* texEnv;
        Vector4f* texelSize;
    };

    typedef std::map<FastPropertyName, float> Floats;
    typedef std::map<FastPropertyName, Vector4f> Vectors;
    typedef std::map<FastPropertyName, Matrix4x4f> Matrices;
    typedef std::map<FastPropertyName, TexEnvProperty> TexEnvs;

    PropertySheet();
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    virtual ~PropertySheet();

    // Reads never fail and never create an entry: a missing float reads 0, a missing vector
    // (0, 0, 0, 0), a missing matrix or texture environment null.
    float GetFloat(FastPropertyName name) const;
    const float* FindFloat(FastPropertyName name) const;
    const Vector4f& GetVector(FastPropertyName name) const;
    const Vector4f* FindColor(FastPropertyName name) const;
    const Matrix4x4f* GetMatrix(FastPropertyName name) const;
    const Matrix4x4f* FindMatrix(FastPropertyName name) const { return GetMatrix(name); }
    TexEnv* GetTexEnv(FastPropertyName name) const;
    const TexEnvProperty* FindTexEnvProperty(FastPropertyName name) const;
    bool HasProperty(FastPropertyName name) const;

    // Writes create the entry when it is missing.
    void SetFloat(FastPropertyName name, float value);
    void SetVector(FastPropertyName name, float x, float y, float z, float w);
    void SetVector(FastPropertyName name, const float* four);
    // A new entry starts as (0, 0, 0, 0); an index outside 0..3 is refused with a log line.
    void SetVectorIndexed(FastPropertyName name, int index, float value);
    // Also publishes the matrix's rows as the vectors "<name>_0" to "<name>_3".
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);

    // Where a matrix and its four row vectors live in the sheet, for a caller that writes the same
    // matrix once per draw: entries are never erased while the sheet lives, so the places hold
    // until it is destroyed.
    struct MatrixPlaces
    {
        Matrix4x4f* matrix;
        Vector4f* rows[4];
    };
    // Makes the entries when missing, as SetMatrix would.
    MatrixPlaces GetOrCreateMatrixPlaces(FastPropertyName name);
    // What SetMatrix does, without looking the names up.
    static void WriteMatrix(const MatrixPlaces& places, const Matrix4x4f& matrix);
    // A texture whose dimension differs from the property's declared one is assigned all the same,
    // with an error; null clears the assignment.
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureWithPlacement(FastPropertyName name, Texture* texture, float scaleX, float scaleY, float offsetX, float offsetY);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureRotation(FastPropertyName name, float degrees);
    // Index 0, 1: scale x, y; 2, 3: offset x, y. Another index is refused with a log line.
    void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int index, float value);

    TexEnvProperty& GetOrCreateTexEnvProperty(FastPropertyName name);
    // Takes ownership of the environment as the entry of that name, without a texel-size link;
    // an entry already there is replaced.
    void AddTexEnv(FastPropertyName name, TexEnv* texEnv);
    // Links the entry to "<name>_TexelSize", made as (1, 1, 0, 0) when missing.
    void SetupTexEnvTexelSize(FastPropertyName name, TexEnvProperty& entry);
    // Gives the entry the link the source entry has (with its value), or none.
    void SetupTexEnvProperty(FastPropertyName name, TexEnvProperty& entry, const TexEnvProperty* source);

    // Merges other into this sheet; with overwrite false only names this sheet lacks are taken.
    // Texture environments are copied.
    void AddSheet(const PropertySheet& other, bool overwrite);
    // For every float and vector of a: this sheet's value becomes a's blended toward b's by t
    // (b's missing values read as zeros); t is not clamped.
    void LerpProperties(const PropertySheet& a, const PropertySheet& b, float t);

    const Floats& GetFloatsMap() const { return m_Floats; }
    const Vectors& GetVectorsMap() const { return m_Vectors; }
    const Matrices& GetMatricesMap() const { return m_Matrices; }
    const TexEnvs& GetTexEnvsMap() const { return m_TexEnvs; }

protected:
    Vector4f& GetOrCreateVector(FastPropertyName name, const Vector4f& initial);
    Matrix4x4f& GetOrCreateMatrix(FastPropertyName name, const Matrix4x4f& initial);

private:
    void AssignTexture(FastPropertyName name, Texture* texture, const float* placement, int errorLine);
    void CopyTexEnvsFrom(const PropertySheet& other);
    void DeleteTexEnvs();

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    TexEnvs m_TexEnvs;
};
}

template <>
class SerializeTraits<Varnix::FastPropertyName> : public SerializeTraitsBase<Varnix::FastPropertyName>
{
public:
    static const char* GetTypeString(void*) { return "FastPropertyName"; }
    static bool MightContainPPtr() { return false; }
    template <class TransferFunction>
    static void Transfer(Varnix::FastPropertyName& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

template <class TransferFunction>
void Varnix::FastPropertyName::Transfer(TransferFunction& transfer)
{
    std::string name;
    if (transfer.IsWriting())
        name = GetName();
    transfer.Transfer(name, "name");
    if (transfer.IsReading())
        SetName(name.c_str());
}
