#pragma once
// The global property sheets: engine-wide values (slot 0) and the current pixel light's
// (slot 1), which passes read when the material's own sheet lacks a name. The engine sets a
// fixed set of "common" values for every object drawn and every light, through slots that
// point straight at their entries, so those updates never search a map.
#include "External/varnix/Library/properties.h"
#include "Runtime/Utilities/Vector3.h"

namespace Varnix
{
enum CommonMatrixProperty
{
    kCommonMatrixObject2World = 0,
    kCommonMatrixWorld2Object,
    kCommonMatrixObject2Light0,
    kCommonMatrixSpotlightProjection0,
    kCommonMatrixSpotlightProjectionB0,
    kCommonMatrixCount
};

// Indices 0 to 19 are the rows of the common matrices: row k of matrix i at 4i + k.
enum CommonColorProperty
{
    kCommonColorObject2World0 = 0,
    kCommonColorObjectSpaceCameraPos = 20,
    kCommonColorLightColor0 = 21,
    kCommonColorLightHackedDiffuse0 = 22,
    kCommonColorModelLightColor0 = 23,
    kCommonColorSpecularLightColor0 = 24,
    kCommonColorObjectSpaceLightPos0 = 25,
    kCommonColorObjectCenterModelLightColor0 = 26,
    kCommonColorPPLAmbient = 27,
    kCommonColorSceneAmbient = 28,
    kCommonColorMultiModelAmbient = 29,
    kCommonColorMultiAmbient = 30,
    kCommonColorModelAmbient = 31,
    kCommonColorAddFog = 32,
    kCommonColorMultiplyFog = 33,
    kCommonColorCount = 34
};

// The interned names of the common matrices and colours, by index.
extern const FastPropertyName kCommonMatrixProps[kCommonMatrixCount];
extern const FastPropertyName kCommonColorProps[kCommonColorCount];

class GlobalPropertySheet : public PropertySheet
{
public:
    GlobalPropertySheet();
    ~GlobalPropertySheet() override;
    GlobalPropertySheet(const GlobalPropertySheet&) = delete;
    GlobalPropertySheet& operator=(const GlobalPropertySheet&) = delete;

    // Ensures the entry (a new colour starts as (1, 0, 0, 0), a new matrix as the identity; an
    // existing value stays) and points the slot at it. A matrix brings its four row colours.
    void AddCommonColor(CommonColorProperty index);
    void AddCommonMatrix(CommonMatrixProperty index);

    // Plain stores through the slots. A slot that was never added on this sheet is left alone,
    // with a log line.
    void SetCommonMatrix(CommonMatrixProperty index, const Matrix4x4f& matrix);
    // Stores (v.x, v.y, v.z, 1).
    void SetCommonColor(CommonColorProperty index, const Vector3f& value);
    void SetCommonColor(CommonColorProperty index, float r, float g, float b, float a);

    bool HasCommonColor(CommonColorProperty index) const;
    bool HasCommonMatrix(CommonMatrixProperty index) const;

private:
    Vector4f** m_CommonColors;
    Matrix4x4f** m_CommonMatrices;
};

enum GlobalSheetIndex
{
    kGlobalSheetShared = 0,
    kGlobalSheetLight = 1,
    kGlobalSheetCount
};

// The sheet installed in a slot (slot 1 may be empty); installing transfers no ownership.
GlobalPropertySheet* GetGlobalProperties(GlobalSheetIndex index);
void SetGlobalProperties(GlobalSheetIndex index, GlobalPropertySheet* sheet);
}
