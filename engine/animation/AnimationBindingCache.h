#pragma once
// The binding cache: how a generic curve binding (path, attribute hash,
// class, script, custom type) becomes a value the animator can read and
// write. Native fields and script fields are found through per-class tables
// of (dotted-path hash, offset, type) built once from the class's type tree;
// modules that keep their animatable values elsewhere register a custom
// binding in one of 31 slots.
#include <cstdint>

#include "engine/animation/clips/GenericBinding.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/InstanceIDMap.h"

class Object;
class GameObject;
class Transform;
class TypeTree;
struct TypeRecord;
namespace Orvex
{
class Component;
}

// What a bound value is: 0 nothing (never written), 5 a float field, 6 a
// bool byte, 7 the game object's active state, 9 an object reference; a
// custom binding keeps its custom type index.
enum BoundValueType : int32_t
{
    kBoundValueNone = 0,
    kBoundValueFloat = 5,
    kBoundValueBool = 6,
    kBoundValueActiveState = 7,
    kBoundValueObjectReference = 9,
};

class IAnimationBinding;

struct BoundValue
{
    // The field's address; a custom binding stores what its resolver wants
    // in `attribute` (a property index, a slot, a packed property id).
    void* address = nullptr;
    uint32_t attribute = 0;
    int32_t type = kBoundValueNone;
    IAnimationBinding* custom = nullptr;
    Object* target = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundValue& value) const = 0;
    virtual void SetFloatValue(const BoundValue& value, float v) const = 0;
    virtual void SetPPtrValue(const BoundValue& value, InstanceID id) const = 0;
    virtual InstanceID GetPPtrValue(const BoundValue& value) const = 0;
    // The CRC-32 of the name, and whether this binding animates it.
    virtual bool LookupAttribute(const char* name, uint32_t& hash) const = 0;
    // Fills `out` for the component's property the binding names; false
    // (out untouched beyond its slot fields) when the binding names nothing.
    virtual bool Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const = 0;
    // For the clip builder: whether this binding animates `path` (a float
    // curve, or an object-reference curve with `pptr`), and then the
    // attribute its curves carry.
    virtual bool GenerateBinding(const char* path, bool pptr, GenericBinding& out) const { return false; }
};

// A custom binding over a table of registered properties, each with a getter
// and a setter; the resolver stores the property's index.
class GenericPropertyBinding : public IAnimationBinding
{
public:
    typedef float (*Getter)(Object& target);
    typedef void (*Setter)(Object& target, float value);
    // A class animates at most this many properties through one binding.
    static constexpr int32_t kMaxProperties = 16;
    // Registers `path` (its CRC-32 is what clips name); answers the index,
    // or -1 when the binding already holds kMaxProperties.
    int32_t RegisterProperty(const char* path, Getter getter, Setter setter);

    float GetFloatValue(const BoundValue& value) const override;
    void SetFloatValue(const BoundValue& value, float v) const override;
    void SetPPtrValue(const BoundValue&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundValue&) const override { return InstanceID(0); }
    bool LookupAttribute(const char* name, uint32_t& hash) const override;
    bool Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const override;

private:
    struct Property
    {
        uint32_t hash;
        Getter getter;
        Setter setter;
    };
    dynamic_array<Property> m_Properties{kMemAnimation};
};

// One entry of a class's field table.
struct BoundFieldEntry
{
    uint32_t hash = 0;
    uint32_t offset = 0;
    uint32_t type = kBoundValueNone;
    const TypeRecord* referencedClass = nullptr;
};

// One allocation: the header and `count` entries sorted by hash.
struct BoundFieldTable
{
    const void* scriptClass = nullptr;
    const Object* builtFrom = nullptr;
    int64_t count = 0;
    BoundFieldEntry* Entries() { return reinterpret_cast<BoundFieldEntry*>(this + 1); }
    const BoundFieldEntry* Entries() const { return reinterpret_cast<const BoundFieldEntry*>(this + 1); }
    // The entry with the hash, or null (lower-bound search, unsigned order).
    const BoundFieldEntry* Find(uint32_t hash) const;
};

// The entries a type tree gives. Native trees take nodes whose recorded
// offset lies inside the object (top bit clear); script trees take those
// inside the managed instance (top bit set), and their top-level fields of
// engine object types, found through `scriptClass`, as object references.
void CollectBoundFieldEntries(const TypeTree& tree, bool script, const void* scriptClass,
                              dynamic_array<BoundFieldEntry>& out);
BoundFieldTable* CreateBoundFieldTable(const dynamic_array<BoundFieldEntry>& entries, const void* scriptClass,
                                       const Object* builtFrom);
void DestroyBoundFieldTable(BoundFieldTable* table);

class AnimationBindingCache
{
public:
    static constexpr int kCustomBindingSlots = 31;

    AnimationBindingCache();
    ~AnimationBindingCache();
    AnimationBindingCache(const AnimationBindingCache&) = delete;
    AnimationBindingCache& operator=(const AnimationBindingCache&) = delete;

    // A later registration for the same slot replaces the earlier one; an
    // index outside the table is refused.
    bool RegisterCustomBinding(const TypeRecord* type, int32_t index, IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int32_t index) const;
    // The clip builder's question for a curve of a class: the first custom
    // binding registered for the class (or a base) that animates the path
    // fills the binding's custom type and attribute.
    bool GenerateCustomBinding(int32_t classID, const char* path, bool pptr, GenericBinding& binding) const;

    // Float and bool curves; `target` is the transform the binding's path
    // names. False, with `out` of type 0, when nothing is bound.
    bool BindFloatValue(const GenericBinding& binding, Transform& target, BoundValue& out);
    // Object-reference curves: the class the field refers to, or null.
    const TypeRecord* BindObjectReferenceValue(const GenericBinding& binding, Transform& target, BoundValue& out);

    // Drops the script field tables (the engine discards its cached script
    // data); the next script binding builds its table again.
    void FlushScriptTables();
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }

private:
    bool BindCustom(const GenericBinding& binding, GameObject& owner, BoundValue& out);
    const BoundFieldEntry* BindScript(const GenericBinding& binding, GameObject& owner, BoundValue& out);
    const BoundFieldEntry* BindNative(const GenericBinding& binding, GameObject& owner, BoundValue& out);

    IAnimationBinding* m_Custom[kCustomBindingSlots] = {};
    const TypeRecord* m_CustomTypes[kCustomBindingSlots] = {};
    dynamic_array<BoundFieldTable*> m_NativeTables{kMemAnimation};
    dynamic_array<BoundFieldTable*> m_ScriptTables{kMemAnimation};
    uint32_t m_ActiveStateHash = 0;
};

// The cache published by the animation module (created on first use when
// the module has not started, as in tests that bind without it).
AnimationBindingCache& GetAnimationBindingCache();
void CreateAnimationBindingCache();
void DestroyAnimationBindingCache();

// Curves of the animator's own parameters: they get no float value.
bool IsAnimatorInternalBinding(const GenericBinding& binding);

float GetBoundFloat(const BoundValue& value);
// Answers whether the stored value changed (always false for active states
// and custom bindings, whose targets see their own writes).
bool SetBoundFloat(const BoundValue& value, float v);
InstanceID GetBoundObject(const BoundValue& value);
bool SetBoundObject(const BoundValue& value, InstanceID id);

// Tells a component that animation wrote some of its fields.
void NotifyAnimatedTarget(Object& target);
