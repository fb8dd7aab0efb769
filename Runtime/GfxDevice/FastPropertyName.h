#pragma once
// Property-name ids: one signed 32-bit id per distinct name, -1 unset.
// Builtin names (the six per-draw matrix slots) get ids in the builtin
// matrix range; every other name gets the next ordinary id.
#include <cstdint>

struct FastPropertyName
{
    int32_t index = -1;
    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }
    void Init(const char* name);
    const char* GetName() const;
    bool IsValid() const { return index != -1; }
    bool operator==(const FastPropertyName&) const = default;
};

// The six matrices the device supplies per draw, by slot.
enum BuiltinMatrixSlot : int32_t
{
    kBuiltinObjectToWorld = 0,
    kBuiltinWorldToObject = 1,
    kBuiltinMatrixV = 2,
    kBuiltinMatrixInvV = 3,
    kBuiltinMatrixP = 4,
    kBuiltinMatrixVP = 5,
    kBuiltinMatrixSlotCount = 6,
};

// True and the slot when the name (or an alias) is one of the six.
bool FindBuiltinMatrixSlot(const char* name, int32_t* slot);
// Id ranges.
constexpr int32_t kBuiltinMatrixIdBase = int32_t(0x80000000u);
inline bool IsBuiltinMatrixSlotId(int32_t id)
{
    return id >= kBuiltinMatrixIdBase && id < kBuiltinMatrixIdBase + kBuiltinMatrixSlotCount;
}
