#pragma once
// Property-name ids: one signed 32-bit id per distinct name, -1 unset.
//
// The top two bits of an id say where it comes from: 00 an ordinary name
// (its position in the registry's name array, 0 the empty name), 01 a
// builtin vector parameter, 10 a builtin matrix parameter, 11 a builtin
// texture name. Builtin meaning is thus read off the id without a lookup.
//
// The registry exists between InitFastPropertyNames and
// CleanupFastPropertyNames (run from the engine's start-up list). Names given
// to Init before that are remembered and resolved, in order, at start-up, so
// static FastPropertyName objects of every module work.
#include <cstdint>

struct FastPropertyName
{
    int32_t index = -1;
    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }
    void Init(const char* name);
    // Never null: "<noninit>" for -1 and for ids nobody handed out.
    const char* GetName() const;
    // The registered name whose ComputePropertyNameHash is `hash` (the last
    // one in name order when several match), or -1.
    void InitFromHash(uint32_t hash);
    bool IsValid() const { return index != -1; }
    bool operator==(const FastPropertyName&) const = default;
};

constexpr uint32_t kPropertyNameKindMask = 0xC0000000u;
constexpr uint32_t kPropertyNameVectorBit = 0x40000000u;
constexpr uint32_t kPropertyNameMatrixBit = 0x80000000u;
constexpr uint32_t kPropertyNameTextureBits = 0xC0000000u;
constexpr int32_t kBuiltinVectorParamCount = 114;
constexpr int32_t kBuiltinMatrixParamCount = 22;
constexpr int32_t kBuiltinTextureNameCount = 23;
// Requests made before the registry exists.
constexpr int32_t kPropertyNameDeferredMax = 500;

inline bool IsBuiltinPropertyNameId(int32_t id)
{
    return id != -1 && (uint32_t(id) & kPropertyNameKindMask) != 0;
}

// CRC-32 of the name masked to 28 bits (animated material properties store it).
uint32_t ComputePropertyNameHash(const char* name);

void InitFastPropertyNames(void* userData = nullptr);
void CleanupFastPropertyNames(void* userData = nullptr);
bool AreFastPropertyNamesInitialized();

// The builtin parameter names' four tables (matrix slots, vectors, matrices,
// textures), made once (a second call does nothing) before the property-name
// map and freed after it; InitFastPropertyNames and CleanupFastPropertyNames
// call these.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// Builtin parameter tables: the index of a name (or one of its aliases), or
// -1; the array size stored at an index (1 unless the name is an array base).
// The forms with an out index answer false and leave it alone for a name
// not in the table.
bool FindBuiltinVectorParam(const char* name, int32_t* index);
bool FindBuiltinMatrixParam(const char* name, int32_t* index);
bool FindBuiltinTextureParam(const char* name, int32_t* index);
int32_t FindBuiltinVectorParam(const char* name);
int32_t FindBuiltinMatrixParam(const char* name);
int32_t FindBuiltinTextureName(const char* name);
int32_t GetBuiltinVectorArraySize(int32_t index);
int32_t GetBuiltinMatrixArraySize(int32_t index);
// The canonical name of a builtin by its index; "<noninit>" past the table
// (a negative index included).
const char* GetBuiltinMatrixParamName(int32_t index);
const char* GetBuiltinVectorParamName(int32_t index);
const char* GetBuiltinTextureParamName(int32_t index);

// The six matrices the device supplies per draw, by slot. This table is
// separate from the id space above: programs recognise these parameters by
// name when they reflect their uniforms.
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
