#pragma once
// A stored timestamp that the engine keeps and writes back without interpreting it.
#include <cstdint>

// Three opaque fields, serialized under their own names and the type names "UInt16", "UInt16"
// and "UInt32" (the 32-bit field's C++ type would otherwise be stored as "unsigned int").
struct DateTime
{
    uint16_t highSeconds = 0;
    uint16_t fraction = 0;
    uint32_t lowSeconds = 0;

    static const char* GetTypeString() { return "DateTime"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(highSeconds, "highSeconds");
        transfer.Transfer(fraction, "fraction");
        transfer.TransferWithTypeString(lowSeconds, "lowSeconds", "UInt32");
    }
};
