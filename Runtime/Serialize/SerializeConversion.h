#pragma once
// The standard type-name aliases and numeric converters of the safe reader.
#include <cfloat>
#include <cmath>

#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

// Registers the thirteen aliases and the 102 numeric converters.
void InitializeStdConverters();

// Reads the open field as a From value and stores it into the code's field as a To value.
template <class From, class To>
struct StdTemplateConversionFunction
{
    static bool Convert(void* inData, SafeBinaryRead& transfer)
    {
        SafeBinaryRead reader;
        reader.Init(transfer);
        const TypeTree& stored = *transfer.GetCurrentStackInfo()->type;
        From value{};
        reader.TransferWithTypeString(value, stored.m_Name.c_str(), stored.m_Type.c_str());
        reader.GetCache().End();
        Store(*static_cast<To*>(inData), value);
        return true;
    }

private:
    template <class V>
    static void Store(bool& out, V value) { out = value != 0; }
    // Rounds to nearest; beyond the largest float that gives infinity.
    static void Store(float& out, double value)
    {
        const double kRoundsToInfinity = (double)FLT_MAX + std::ldexp(1.0, 103);
        if (std::fabs(value) <= FLT_MAX || std::isnan(value))
            out = (float)value;
        else if (std::fabs(value) < kRoundsToInfinity)
            out = value > 0 ? FLT_MAX : -FLT_MAX;
        else
            out = value > 0 ? INFINITY : -INFINITY;
    }
    template <class O, class V>
    static void Store(O& out, V value) { out = static_cast<O>(value); }
};
