/*
 * Keeps the common engine and light values in property sheets under their interned names, with
 * pointer tables beside them for direct writes. A slot has to be added before it is set: adding
 * creates the named entry and records its address, and setting writes through that address. Adding
 * a matrix also adds four colours for its rows, and setting it refreshes them. Two module-level
 * pointers say which sheets are installed, without owning them.
 */
#include "External/varnix/Library/globalproperties.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Varnix
{
// Matrices are interned before colours, each table in index order.
const FastPropertyName kCommonMatrixProps[kCommonMatrixCount] = {
    FastPropertyName("_Object2World"),
    FastPropertyName("_World2Object"),
    FastPropertyName("_Object2Light0"),
    FastPropertyName("_SpotlightProjectionMatrix0"),
    FastPropertyName("_SpotlightProjectionMatrixB0"),
};

// The order must match CommonColorProperty, because the slot index picks the name; an entry out of
// place would file values under another name. The first twenty follow kCommonMatrixProps, four
// rows each: _Object2Light0_1 is row 1 of matrix 2, so it sits at 2 * 4 + 1 = 9.
const FastPropertyName kCommonColorProps[kCommonColorCount] = {
    FastPropertyName("_Object2World_0"),
    FastPropertyName("_Object2World_1"),
    FastPropertyName("_Object2World_2"),
    FastPropertyName("_Object2World_3"),
    FastPropertyName("_World2Object_0"),
    FastPropertyName("_World2Object_1"),
    FastPropertyName("_World2Object_2"),
    FastPropertyName("_World2Object_3"),
    FastPropertyName("_Object2Light0_0"),
    FastPropertyName("_Object2Light0_1"),
    FastPropertyName("_Object2Light0_2"),
    FastPropertyName("_Object2Light0_3"),
    FastPropertyName("_SpotlightProjectionMatrix0_0"),
    FastPropertyName("_SpotlightProjectionMatrix0_1"),
    FastPropertyName("_SpotlightProjectionMatrix0_2"),
    FastPropertyName("_SpotlightProjectionMatrix0_3"),
    FastPropertyName("_SpotlightProjectionMatrixB0_0"),
    FastPropertyName("_SpotlightProjectionMatrixB0_1"),
    FastPropertyName("_SpotlightProjectionMatrixB0_2"),
    FastPropertyName("_SpotlightProjectionMatrixB0_3"),
    FastPropertyName("_ObjectSpaceCameraPos"),
    FastPropertyName("_LightColor0"),
    FastPropertyName("_LightHackedDiffuse0"),
    FastPropertyName("_ModelLightColor0"),
    FastPropertyName("_SpecularLightColor0"),
    FastPropertyName("_ObjectSpaceLightPos0"),
    FastPropertyName("_ObjectCenterModelLightColor0"),
    FastPropertyName("_PPLAmbient"),
    FastPropertyName("_SceneAmbient"),
    FastPropertyName("_MultiModelAmbient"),
    FastPropertyName("_MultiAmbient"),
    FastPropertyName("_ModelAmbient"),
    FastPropertyName("_AddFog"),
    FastPropertyName("_MultiplyFog"),
};

namespace
{
GlobalPropertySheet* g_GlobalProperties[kGlobalSheetCount] = {nullptr, nullptr};

// Reached only by a caller's mistake: the engine sets only the slots it added.
void ReportMissingSlot(const char* kind, int index)
{
    LogString(Format("Common %s %d was never added to this global property sheet; the value is dropped", kind, index));
}
}

GlobalPropertySheet::GlobalPropertySheet()
    : m_CommonColors(nullptr)
    , m_CommonMatrices(nullptr)
{
}

GlobalPropertySheet::~GlobalPropertySheet()
{
    // Only the pointer tables go here; the values they point at are entries of the base
    // PropertySheet.
    delete[] m_CommonColors;
    delete[] m_CommonMatrices;
}

void GlobalPropertySheet::AddCommonColor(CommonColorProperty index)
{
    if (index < 0 || index >= kCommonColorCount)
    {
        ReportMissingSlot("colour", index);
        return;
    }
    // Made on first use and zero-filled, so a null slot means "never added" to HasCommonColor.
    if (m_CommonColors == nullptr)
        m_CommonColors = new Vector4f*[kCommonColorCount]();
    // The slot keeps the entry's address, so the entry must stay where it is while the sheet gains
    // others.
    m_CommonColors[index] = &GetOrCreateVector(kCommonColorProps[index], Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
}

void GlobalPropertySheet::AddCommonMatrix(CommonMatrixProperty index)
{
    if (index < 0 || index >= kCommonMatrixCount)
    {
        ReportMissingSlot("matrix", index);
        return;
    }
    if (m_CommonMatrices == nullptr)
        m_CommonMatrices = new Matrix4x4f*[kCommonMatrixCount]();
    Matrix4x4f identity;
    identity.SetIdentity();
    m_CommonMatrices[index] = &GetOrCreateMatrix(kCommonMatrixProps[index], identity);
    // SetCommonMatrix writes the row slots without checking them and relies on this loop having
    // filled them.
    for (int k = 0; k < 4; ++k)
        AddCommonColor(CommonColorProperty(index * 4 + k));
}

// The range is tested before the table is read, so any index may be asked about, even before the
// first slot is added.
bool GlobalPropertySheet::HasCommonColor(CommonColorProperty index) const
{
    return index >= 0 && index < kCommonColorCount && m_CommonColors != nullptr && m_CommonColors[index] != nullptr;
}

bool GlobalPropertySheet::HasCommonMatrix(CommonMatrixProperty index) const
{
    return index >= 0 && index < kCommonMatrixCount && m_CommonMatrices != nullptr && m_CommonMatrices[index] != nullptr;
}

void GlobalPropertySheet::SetCommonMatrix(CommonMatrixProperty index, const Matrix4x4f& matrix)
{
    if (!HasCommonMatrix(index))
    {
        ReportMissingSlot("matrix", index);
        return;
    }
    // Adding a matrix added its rows, so their slots exist.
    const float* m = matrix.GetPtr();
    // Matrix 2, for example, starts at slot 8, so its rows are slots 8 to 11.
    Vector4f* const* rows = m_CommonColors + index * 4;
    // The elements are stored column by column, so a row takes every fourth one: row 1 is elements
    // 1, 5, 9 and 13.
    for (int k = 0; k < 4; ++k)
        *rows[k] = Vector4f(m[k], m[4 + k], m[8 + k], m[12 + k]);
    *m_CommonMatrices[index] = matrix;
}

void GlobalPropertySheet::SetCommonColor(CommonColorProperty index, const Vector3f& value)
{
    SetCommonColor(index, value.x, value.y, value.z, 1.0f);
}

void GlobalPropertySheet::SetCommonColor(CommonColorProperty index, float r, float g, float b, float a)
{
    if (!HasCommonColor(index))
    {
        ReportMissingSlot("colour", index);
        return;
    }
    *m_CommonColors[index] = Vector4f(r, g, b, a);
}

GlobalPropertySheet* GetGlobalProperties(GlobalSheetIndex index)
{
    return index >= 0 && index < kGlobalSheetCount ? g_GlobalProperties[index] : nullptr;
}

// The sheet that was in the slot is not deleted; whoever owns it must do that. An index out of
// range is ignored.
void SetGlobalProperties(GlobalSheetIndex index, GlobalPropertySheet* sheet)
{
    if (index >= 0 && index < kGlobalSheetCount)
        g_GlobalProperties[index] = sheet;
}
}
