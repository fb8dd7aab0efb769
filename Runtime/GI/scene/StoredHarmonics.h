#pragma once
// The stored form of a harmonics record, wherever lighting keeps one (the
// render settings' ambient probe, the light probes' coefficients): its 27
// floats in index order, named "sh[ 0]" to "sh[26]" (two characters for the
// index, a space before the single digits), 108 bytes in binary with no
// padding. A converting read takes each coefficient by name, so one the
// stored record lacks keeps its value.
#include "engine/core/math/SphericalHarmonics.h"
#include "engine/transfer/SerializeTraits.h"

template <> struct SerializeTraits<SphericalHarmonicsL2>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction> static void Transfer(SphericalHarmonicsL2& data, TransferFunction& transfer)
    {
        static const char* const kNames[27] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]",
                                               "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                               "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                               "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(data.sh[i], kNames[i]);
    }
};
