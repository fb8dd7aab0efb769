#pragma once
// The per-draw property sheet of the render loops. Adding properties to a
// sheet one by one shifts every later kind's range each time; this sheet
// queues float, vector and matrix additions (their values already placed in
// the value buffer) and merges all of them into the name and descriptor
// arrays in one pass right before the sheet goes to the device.
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/dynamic_array.h"

class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemoryLabel label = kMemShader) : ShaderPropertySheet(label), m_Pending(label) {}
    bool HasDynamicProperties() const override { return !m_Pending.empty(); }

    // Queues a float, vector or matrix property whose value bytes lie at
    // `descriptor`'s offset; the value is placed by the caller. Other kinds
    // are refused (false).
    bool QueueProperty(Kind kind, FastPropertyName name, uint32_t descriptor);
    // Places the value bytes of a new property of the kind (count elements)
    // in the value buffer and queues it; the entry is visible after a flush.
    void QueueFloat(FastPropertyName name, float value);
    void QueueVector(FastPropertyName name, const float value[4]);
    void QueueMatrix(FastPropertyName name, const float value[16]);
    size_t GetPendingCount() const { return m_Pending.size(); }

    // The sheet's own setter adds a vector at once; this one records the
    // change for the next flush, as the render loops set values between draws.
    // Flags: kFlagGammaColor (the value is a colour: the property takes the
    // gamma mark) and kFlagAlwaysAdd (no lookup). A vector already in the
    // sheet, or queued since the last flush, is overwritten in place
    // (converted when it carries the gamma mark); otherwise a change record
    // is queued with the value's 16 bytes (converted when it is a colour).
    // Colours convert from gamma to linear only in linear colour space, alpha
    // unchanged.
    using ShaderPropertySheet::SetVector;
    static void SetVector(DynamicPropertySheet& sheet, FastPropertyName name, const float value[4], uint32_t flags);

    // Merges the pending additions after the existing entries of their kind,
    // in queue order, and empties the list (keeping its storage). Nothing is
    // looked up: an id already present is added a second time.
    void FlushPendingProperties();

private:
    struct Pending
    {
        int32_t kind;
        int32_t name;
        uint32_t descriptor;
    };
    static_assert(sizeof(Pending) == 12);
    uint32_t AppendValueBytes(const void* bytes, uint32_t size);
    void SetVectorRecorded(FastPropertyName name, const float value[4], uint32_t flags);
    dynamic_array<Pending> m_Pending;
};

class GfxDevice;
struct Vector4f;

// Overrides of the device's builtin values for a few draws (the sky's zero
// ambient probe, a bake's lightmap offsets): each is written into the
// device's builtin table at once and recorded in a sheet of its own, so that
// exactly those values can be applied to the bound program again. Lives on
// the stack of the code that sets up the draws.
class BuiltinOverrideScope
{
public:
    explicit BuiltinOverrideScope(GfxDevice& device) : m_Device(device), m_Sheet(kMemTempAlloc) {}
    BuiltinOverrideScope(const BuiltinOverrideScope&) = delete;
    BuiltinOverrideScope& operator=(const BuiltinOverrideScope&) = delete;

    // `name` is a builtin vector id (anything else is refused, false). No
    // earlier value of the same id is looked up: setting one twice records
    // two entries, the device keeping the second value.
    bool SetBuiltinVector(FastPropertyName name, const Vector4f& value);
    // With recorded values: merges them into the sheet, hands it to the
    // device's bound program and empties it (keeping its storage).
    void Apply();
    const DynamicPropertySheet& GetSheet() const { return m_Sheet; }

private:
    GfxDevice& m_Device;
    DynamicPropertySheet m_Sheet;
};
