/*
 * Reads, writes and remaps the emission settings, and converts older layouts on a converting read.
 * The burst slots travel as a temporary list, whose elements reach
 * ParticleSystemEmissionBurst::Transfer through the SerializeTraits specialisation. Current fields
 * are transferred first and the version checks follow, so converted values replace what the first
 * pass left. The checks are cumulative: version 1 data goes through each of the module's older
 * branches in turn.
 */
#pragma once
#include <algorithm>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/EmissionModule.h"

template <class TransferFunction> void ParticleSystemEmissionBurst::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(time, "time");
    transfer.Transfer(countCurve, "countCurve");
    transfer.Transfer(cycleCount, "cycleCount");
    transfer.Transfer(repeatInterval, "repeatInterval");
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        // Version 1 kept a burst's size as two integers. Equal values such as 5 and 5 become a
        // constant, while 10 and 30 become a random choice between the two.
        if (transfer.IsStoredVersionAtMost(1))
        {
            uint32_t lo = 0, hi = 0;
            transfer.Transfer(lo, "minCount");
            transfer.Transfer(hi, "maxCount");
            if (lo == hi)
                countCurve.SetMode(kMinMaxCurveConstant, float(lo));
            else
            {
                // SetMode supplies the upper constant only, so the lower one has to be set
                // separately.
                countCurve.SetMode(kMinMaxCurveTwoConstants, float(hi));
                countCurve.SetMinScalar(float(lo));
            }
        }
    }
}

// This specialisation must be declared before the burst list first causes SerializeTraits to be
// instantiated for this type.
template <> struct SerializeTraits<ParticleSystemEmissionBurst>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    template <class TransferFunction> static void Transfer(ParticleSystemEmissionBurst& data, TransferFunction& t)
    {
        data.Transfer(t);
    }
};

template <class TransferFunction> void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    TransferBase(transfer);
    transfer.Transfer(rateOverTime, "rateOverTime");
    transfer.Transfer(rateOverDistance, "rateOverDistance");
    // Remapping needs only the curves of the bursts in use, and it returns before the list and the
    // version conversions. The count is clamped here because nothing in this pass has limited it
    // to the array size.
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
    {
        for (int i = 0; i < std::clamp(burstCount, 0, kMaxBursts); ++i)
            transfer.Transfer(bursts[i].countCurve, "countCurve");
        return;
    }
    transfer.Transfer(burstCount, "m_BurstCount");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // Stored counts are untrusted: the slots end at eight, and a list
        // longer or shorter than its count is read only as far as both go.
        const int32_t stored = burstCount;
        // The unclamped value stays in stored for the warnings. A stored count of 12 becomes 8
        // here, and if the list then holds 5 entries the final count is 5.
        burstCount = std::clamp(burstCount, 0, kMaxBursts);
        dynamic_array<ParticleSystemEmissionBurst> list(kMemParticles);
        transfer.Transfer(list, "m_Bursts");
        transfer.Align();
        if (stored != burstCount)
            LogReport(
                FormatString("A particle emission stores %d bursts; at most %d are kept", stored, kMaxBursts).c_str(),
                0, __FILE__, __LINE__, kLogModeScriptingWarning);
        if (list.size() != size_t(burstCount))
            LogReport(
                FormatString("A particle emission stores %zu bursts under a count of %d", list.size(), stored).c_str(),
                0, __FILE__, __LINE__, kLogModeScriptingWarning);
        // Without this limit the copy below would index past the end of a short list. Slots from
        // burstCount on keep their earlier contents.
        burstCount = std::min<int32_t>(burstCount, int32_t(list.size()));
        for (int32_t i = 0; i < burstCount; ++i)
            bursts[i] = list[i];
    }
    else
    {
        // Writing goes through a list so that the unused slots are not stored; the clamp keeps the
        // loop inside the array.
        dynamic_array<ParticleSystemEmissionBurst> list(kMemParticles);
        for (int32_t i = 0; i < std::clamp(burstCount, 0, kMaxBursts); ++i)
            list.push_back(bursts[i]);
        transfer.Transfer(list, "m_Bursts");
        transfer.Align();
    }
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        // Up to version 2 there was a single rate, and a type selected its meaning. A nonzero type
        // makes it a rate over distance, with the time rate set to zero and the bursts dropped;
        // zero makes it a rate over time.
        if (transfer.IsStoredVersionAtMost(2))
        {
            int32_t type = 0;
            MinMaxCurve rate;
            transfer.Transfer(type, "m_Type");
            transfer.Transfer(rate, "rate");
            if (type != 0)
            {
                rateOverDistance = rate;
                rateOverTime.SetMode(kMinMaxCurveConstant, 0.0f);
                burstCount = 0;
            }
            else
            {
                rateOverTime = rate;
                rateOverDistance.SetMode(kMinMaxCurveConstant, 0.0f);
            }
        }
        // Up to version 3 the burst data sat in four sets of numbered fields, which are read into
        // the first four slots.
        if (transfer.IsStoredVersionAtMost(3))
        {
            static const char* const kCnt[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
            static const char* const kMax[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
            static const char* const kTime[4] = {"time0", "time1", "time2", "time3"};
            int32_t cnt[4] = {0, 0, 0, 0}, mx[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; ++i)
                transfer.Transfer(cnt[i], kCnt[i]);
            for (int i = 0; i < 4; ++i)
                transfer.Transfer(mx[i], kMax[i]);
            for (int i = 0; i < 4; ++i)
            {
                // Equal limits collapse to a constant; otherwise the maximum is the upper constant
                // and the minimum is set after it.
                if (cnt[i] == mx[i])
                    bursts[i].countCurve.SetMode(kMinMaxCurveConstant, float(cnt[i]));
                else
                {
                    bursts[i].countCurve.SetMode(kMinMaxCurveTwoConstants, float(mx[i]));
                    bursts[i].countCurve.SetMinScalar(float(cnt[i]));
                }
            }
            for (int i = 0; i < 4; ++i)
                transfer.Transfer(bursts[i].time, kTime[i]);
            // For version 1 the count alone decides: it replaces the curve built above with a
            // constant, whatever the maximum field gave.
            if (transfer.IsStoredVersionAtMost(1))
                for (int i = 0; i < 4; ++i)
                {
                    int32_t c = 0;
                    transfer.Transfer(c, kCnt[i]);
                    bursts[i].countCurve.SetMode(kMinMaxCurveConstant, float(c));
                }
        }
    }
}
