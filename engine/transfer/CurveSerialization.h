/*
 * Describes keyframes, float curves and gradients to the transfer kinds through specialisations of
 * SerializeTraits, so the types themselves need no routine. One Transfer body serves reading,
 * writing and reference visits alike, which makes the order and names of its calls the stored
 * format. Fields are passed straight from the object, except for the curve's three settings, which
 * travel through locals. The blocks at the end of the curve and gradient bodies exist for reading
 * kinds only and limit the loaded wrap modes and key counts.
 */
#pragma once
// Stored forms of keyframed curves and colour gradients.
#include "engine/core/curves/AnimationCurve.h"
#include "engine/core/curves/Gradient.h"
#include "engine/transfer/SerializeValueTypes.h"

template <> struct SerializeTraits<Keyframe>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> static void Transfer(Keyframe& key, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(key.time, "time");
        transfer.Transfer(key.value, "value");
        transfer.Transfer(key.inSlope, "inSlope");
        transfer.Transfer(key.outSlope, "outSlope");
    }
};

template <> struct SerializeTraits<AnimationCurveTpl<float>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> static void Transfer(AnimationCurveTpl<float>& curve, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(curve.GetKeysForEditing(), "m_Curve", kHideInEditorMask);
        // The curve gives access to these through getters and setters, so locals stand in for the
        // fields. They start with the current values: a writer stores those, and a field that a
        // read leaves untouched reaches its setter with the old value.
        int32_t pre = curve.GetPreInfinity();
        int32_t post = curve.GetPostInfinity();
        int32_t order = curve.GetRotationOrder();
        transfer.Transfer(pre, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(post, "m_PostInfinity", kHideInEditorMask);
        transfer.Transfer(order, "m_RotationOrder", kHideInEditorMask);
        if constexpr (TransferFunction::kIsReading)
        {
            // Stored wrap modes are untrusted: anything unknown clamps.
            auto valid = [](int32_t m)
            { return m >= kInternalWrapPingPong && m <= kInternalWrapClamp ? m : int32_t(kInternalWrapClamp); };
            // A mode outside the range does not go to the nearest end: one just below
            // kInternalWrapPingPong becomes clamp too, not ping-pong.
            curve.SetPreInfinity(valid(pre)); // also empties the evaluation caches
            curve.SetPostInfinity(valid(post));
            curve.SetRotationOrder(order);
        }
    }
};

template <> struct SerializeTraits<Gradient>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction> static void Transfer(Gradient& g, TransferFunction& transfer)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                   "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[8] = {"atime0", "atime1", "atime2", "atime3",
                                                   "atime4", "atime5", "atime6", "atime7"};
        transfer.SetVersion(2);
        // All eight slots are transferred whatever the key counts say, so the set of stored fields
        // is constant. The name tables have eight entries and must grow together with kMaxKeys.
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(g.m_Keys[i], kKeys[i], kHideInEditorMask);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(g.m_ColorTimes[i], kColorTimes[i], kHideInEditorMask);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(g.m_AlphaTimes[i], kAlphaTimes[i], kHideInEditorMask);
        transfer.Transfer(g.m_Mode, "m_Mode", kHideInEditorMask);
        transfer.Transfer(g.m_NumColorKeys, "m_NumColorKeys", kHideInEditorMask);
        transfer.Transfer(g.m_NumAlphaKeys, "m_NumAlphaKeys", kHideInEditorMask);
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            // Key counts index the fixed key arrays: a stored count above 8 is cut.
            if (g.m_NumColorKeys > Gradient::kMaxKeys)
                g.m_NumColorKeys = Gradient::kMaxKeys;
            if (g.m_NumAlphaKeys > Gradient::kMaxKeys)
                g.m_NumAlphaKeys = Gradient::kMaxKeys;
            // These run after the cut, so they work on counts of at most 8: a stored count of 200
            // is 8 by now.
            g.EnsureTwoColorKeys();
            g.EnsureTwoAlphaKeys();
        }
    }
};
