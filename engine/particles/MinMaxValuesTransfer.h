/*
 * Moves particle value curves and gradients through any transfer kind with one template per type,
 * chosen at compile time from the transfer's kind. Both methods pass the mode first and then the
 * plain values, since on reading the mode decides whether the curves or gradients that follow land
 * in the object or in a throwaway. Reading also repairs what it gets: unknown modes fall back to
 * the plain one, and version 1 data is converted on a converting read. The traits at the end let
 * either type be passed to a transfer like any other field.
 */
#pragma once
// Stored forms of MinMaxCurve and MinMaxGradient (version 2). A curve or
// gradient that the mode does not use is still written, as an empty stand-in,
// and read into a stand-in and dropped, so every record has the same shape.
#include <cmath>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/transfer/CurveSerialization.h"
#include "engine/transfer/TransferFlags.h"

template <class TransferFunction> void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // The mode goes through an unsigned copy, so a negative stored value shows up as a large one
    // and the single upper-bound test below catches it: -1 becomes 65535.
    uint16_t state = uint16_t(minMaxState);
    transfer.Transfer(state, "minMaxState");
    transfer.Align();
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(minScalar, "minScalar");
    // These two look at the mode held before the transfer, so they serve the branches that do not
    // read; the reading branch works out its own pair from the mode just read.
    const bool usesMax = minMaxState == kMinMaxCurveCurve || minMaxState == kMinMaxCurveTwoCurves;
    const bool usesMin = minMaxState == kMinMaxCurveTwoCurves;
    if constexpr (TransferFunction::kIsReading)
    {
        if (state > kMinMaxCurveTwoConstants)
        {
            LogReport(
                FormatString("A particle value curve holds the unknown mode %d; it is read as a constant", int(state))
                    .c_str(),
                0, __FILE__, __LINE__, kLogModeScriptingWarning);
            state = kMinMaxCurveConstant;
        }
        minMaxState = int16_t(state);
        const bool readMax = state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves;
        const bool readMin = state == kMinMaxCurveTwoCurves;
        // Set for version 1 data in two-constants mode, which has to load both curves although its
        // mode uses neither, because the constants are computed from them below.
        bool legacyConstants = false;
        if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
            legacyConstants = transfer.IsStoredVersionAtMost(1) && state == kMinMaxCurveTwoConstants;
        if (readMax || legacyConstants)
            transfer.Transfer(EditMaxCurve(), "maxCurve");
        else
        {
            // The stored curve must still be consumed, or the fields after it would be read from
            // the wrong place.
            AnimationCurve unused(kMemParticles);
            transfer.Transfer(unused, "maxCurve");
        }
        if (readMin || legacyConstants)
            transfer.Transfer(EditMinCurve(), "minCurve");
        else
        {
            AnimationCurve unused(kMemParticles);
            transfer.Transfer(unused, "minCurve");
        }
        if (legacyConstants)
        {
            // Old data kept its two constants as the first keys of its curves.
            const float lo = minCurve->GetKeyCount() ? minCurve->GetKey(0).value : 0.0f;
            const float hi = maxCurve->GetKeyCount() ? maxCurve->GetKey(0).value : 0.0f;
            // The old keys were factors of the scalar. With scalar 5 and first keys 0.2 and 1,
            // minScalar becomes 1 and scalar stays 5. minScalar has to be computed first, because
            // the next line overwrites the scalar both products need.
            minScalar = lo * scalar;
            scalar = hi * scalar;
        }
        // Runs last, when the mode, the scalars and the curves have their final values.
        RebuildPolynomials();
    }
    else if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
    {
        if (usesMax)
            EditMaxCurve();
        if (usesMin)
            EditMinCurve();
    }
    else
    {
        AnimationCurve emptyMax(kMemParticles), emptyMin(kMemParticles);
        transfer.Transfer(usesMax ? EditMaxCurve() : emptyMax, "maxCurve");
        transfer.Transfer(usesMin ? EditMinCurve() : emptyMin, "minCurve");
    }
}

template <class TransferFunction> void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    uint16_t state = minMaxState;
    transfer.Transfer(state, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Version 1 stored the two colours as ColorRGBA32, so they are read in that form and
            // then converted to float colours.
            ColorRGBA32 lo(255, 255, 255, 255), hi(255, 255, 255, 255);
            transfer.Transfer(lo, "minColor");
            transfer.Transfer(hi, "maxColor");
            minColor = ColorRGBAf(lo);
            maxColor = ColorRGBAf(hi);
        }
        else
        {
            transfer.Transfer(minColor, "minColor");
            transfer.Transfer(maxColor, "maxColor");
        }
    }
    else
    {
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
    if constexpr (TransferFunction::kIsReading)
    {
        // The test relies on the random colour mode having the highest value; a mode added after
        // it must move this bound too.
        if (state > kMinMaxGradientRandomColor)
        {
            LogReport(
                FormatString("A particle colour value holds the unknown mode %d; it is read as a colour", int(state))
                    .c_str(),
                0, __FILE__, __LINE__, kLogModeScriptingWarning);
            state = kMinMaxGradientColor;
        }
        minMaxState = state;
        // Each channel is repaired by itself, so (NaN, 0.5, 0, 1) becomes (1, 0.5, 0, 1).
        for (ColorRGBAf* c : {&minColor, &maxColor})
            for (int i = 0; i < 4; ++i)
                if (!std::isfinite((*c)[i]))
                    (*c)[i] = 1.0f;
        // Random colour draws on one gradient, the max one, so it counts here but not for the min
        // gradient.
        const bool readMax = state == kMinMaxGradientGradient || state == kMinMaxGradientTwoGradients ||
                             state == kMinMaxGradientRandomColor;
        const bool readMin = state == kMinMaxGradientTwoGradients;
        Gradient unusedMax, unusedMin;
        transfer.Transfer(readMax ? EditMaxGradient() : unusedMax, "maxGradient");
        transfer.Transfer(readMin ? EditMinGradient() : unusedMin, "minGradient");
    }
    else if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        const bool usesMax = state == kMinMaxGradientGradient || state == kMinMaxGradientTwoGradients ||
                             state == kMinMaxGradientRandomColor;
        const bool usesMin = state == kMinMaxGradientTwoGradients;
        Gradient emptyMax, emptyMin;
        transfer.Transfer(usesMax ? EditMaxGradient() : emptyMax, "maxGradient");
        transfer.Transfer(usesMin ? EditMinGradient() : emptyMin, "minGradient");
    }
}

// Forwards to the member template, which does the work.
template <> struct SerializeTraits<MinMaxCurve>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction> static void Transfer(MinMaxCurve& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <> struct SerializeTraits<MinMaxGradient>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction> static void Transfer(MinMaxGradient& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
