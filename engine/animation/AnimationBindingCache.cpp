// Sections: 1. field tables from type trees; 2. the cache and its three
// roads (custom, script, native); 3. reading and writing bound values.
#include "engine/animation/AnimationBindingCache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/objects/ComponentSearch.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/animation/bindings/BehaviourAnimationBinding.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/persistence/GenerateTypeTree.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/TypeTree.h"

namespace
{
constexpr uint32_t kNotAnimatable = 0x800000;
constexpr uint32_t kByteIsBool = 0x100;
// Marks an offset as counted from the managed script instance instead of the native object. For
// example, 0x80000018 is byte 0x18 of the instance.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
constexpr float kBoolThreshold = 0.001f;

uint32_t Crc(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

// Tells which kind of curve value a type tree node can hold. The flag that forbids animation is
// tested first, so it overrides even a float, and a UInt8 counts as a bool only when its meta
// flags say so. Other types, such as int, give kBoundValueNone and get no entry of their own.
uint32_t NodeValueType(const TypeTreeIterator& node)
{
    const uint32_t meta = node.GetNode().metaFlags;
    if (meta & kNotAnimatable)
        return kBoundValueNone;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundValueFloat;
    if (std::strcmp(type, "bool") == 0 || (std::strcmp(type, "UInt8") == 0 && (meta & kByteIsBool)))
        return kBoundValueBool;
    return kBoundValueNone;
}

// The engine class a managed class stands for, through its bases; null for
// classes that are no engine objects.
const TypeRecord* EngineClassOf(ScriptingClassPtr klass)
{
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (const TypeRecord* t = FindNativeTypeForScriptClass(klass))
            return t;
    return nullptr;
}

// Adds an entry for this node if it can be bound, then recurses into its children. parentState is
// the running CRC of the path so far, before the final inversion, which lets a child continue it
// without hashing the whole path again.
void WalkNode(const TypeTree& tree, const TypeTreeIterator& node, uint32_t parentState, bool topLevel, bool script,
              ScriptingClassPtr scriptClass, dynamic_array<BoundFieldEntry>& out)
{
    const char* name = node.Name();
    uint32_t state = parentState;
    // Names are joined with dots: a child "x" under a top-level "m_Offset" is hashed as
    // "m_Offset.x". The root's own name is never part of the path.
    if (!topLevel)
        state = Crc32Update(state, ".", 1);
    state = Crc32Update(state, name, std::strlen(name));
    // Only the copy stored in the entry is inverted; the children must be given the raw state, or
    // their hashes would not match their paths.
    const uint32_t hash = ~state;
    const uint32_t offset = tree.GetByteOffset(node.GetIndex());
    const uint32_t type = NodeValueType(node);
    if (!script)
    {
        // A native table leaves out managed offsets, since BindNative adds the offset to the
        // component's address.
        if ((offset & kManagedOffsetBit) == 0 && type != kBoundValueNone)
            out.push_back(BoundFieldEntry{hash, offset, type, nullptr});
    }
    else if (offset & kManagedOffsetBit)
    {
        // The marker bit is stripped here because BindScript adds the plain offset to the
        // instance's address.
        if (type != kBoundValueNone && offset != kUnknownByteOffset)
            out.push_back(BoundFieldEntry{hash, offset & ~kManagedOffsetBit, type, nullptr});
        else if (topLevel && scriptClass != nullptr)
        {
            // Reference fields have no value node of their own: the script
            // class tells what they refer to and where they sit.
            ScriptingFieldPtr field = ScriptingClassGetField(scriptClass, name);
            ScriptingClassPtr fieldClass = field ? ScriptingClassFromType(ScriptingFieldGetType(field)) : nullptr;
            const TypeRecord* engine = fieldClass ? EngineClassOf(fieldClass) : nullptr;
            // EngineClassOf returns the nearest engine class, so a field typed as a script class
            // ends at NovaBehaviour and is left out, as is one that reaches only Object. The
            // offset check keeps a negative offset from turning into a huge unsigned one.
            if (engine != nullptr && engine->classID != kClassID_NovaBehaviour && engine->classID != kClassID_Object &&
                ScriptingFieldGetOffset(field) >= 0)
                out.push_back(BoundFieldEntry{hash, uint32_t(ScriptingFieldGetOffset(field)),
                                              kBoundValueObjectReference, engine});
        }
    }
    // Children are visited even when this node gave no entry, which is how the floats inside a
    // struct are found. Passing false for topLevel also limits the class lookup above to direct
    // fields of the script.
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
        WalkNode(tree, child, state, false, script, scriptClass, out);
}

// Null has two meanings here: the binding names no script, or the script it names or its class
// can't be found. FindScriptComponent tells them apart by looking at scriptInstanceID again.
ScriptingClassPtr BindingScriptClass(const GenericBinding& binding)
{
    if (binding.scriptInstanceID == 0)
        return nullptr;
    NovaScript* script = dynamic_object_cast<NovaScript>(PPtrToObject(binding.scriptInstanceID));
    return script ? script->GetScriptClass() : nullptr;
}

// The first script component whose instance is of the binding's script
// class or derives from it. A binding that names no script takes the first
// script component with an instance.
NovaBehaviour* FindScriptComponent(GameObject& owner, const GenericBinding& binding)
{
    ScriptingClassPtr wanted = BindingScriptClass(binding);
    // A named script that can't be resolved must bind nothing; falling through would treat it as
    // unnamed and pick an unrelated script component.
    if (binding.scriptInstanceID != 0 && wanted == nullptr)
        return nullptr;
    for (size_t i = 0; i < owner.GetComponentCount(); ++i)
    {
        NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(owner.GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (wanted == nullptr)
        {
            if (instance != nullptr)
                return behaviour;
            continue;
        }
        // A behaviour without an instance can still match through its cached class. BindCustom can
        // use such a component, while BindScript then finds no instance and binds nothing.
        ScriptingClassPtr klass = instance ? ScriptingObjectGetClass(instance) : behaviour->GetScriptCacheClass();
        if (klass == wanted || (klass && ScriptingClassHasParent(klass, wanted)))
            return behaviour;
    }
    return nullptr;
}

// Takes the first match in component order, so with two components of the class the second is
// never bound.
Orvex::Component* FindComponentOfClass(GameObject& owner, const TypeRecord* type)
{
    if (type == nullptr)
        return nullptr;
    for (size_t i = 0; i < owner.GetComponentCount(); ++i)
        if (Orvex::Component* c = owner.GetComponentAtIndex(i); c && c->IsDerivedFrom(type))
            return c;
    return nullptr;
}

AnimationBindingCache* s_Cache = nullptr;

// A plain function, because the callback list is given a function pointer and later finds the same
// one again in Contains and Unregister.
void FlushScriptTablesCallback()
{
    if (s_Cache != nullptr)
        s_Cache->FlushScriptTables();
}
} // namespace

// ---- 1. field tables

void CollectBoundFieldEntries(const TypeTree& tree, bool script, const void* scriptClass,
                              dynamic_array<BoundFieldEntry>& out)
{
    TypeTreeIterator root = tree.Root();
    if (!root)
        return;
    ScriptingClassPtr klass = static_cast<ScriptingClassPtr>(const_cast<void*>(scriptClass));
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.NextSibling())
        WalkNode(tree, child, 0xFFFFFFFFu, true, script, klass, out);
    // BoundFieldTable::Find does a binary search and needs the entries ordered by hash. The stable
    // sort keeps tree order among equal hashes, so the field met first in the tree is the one
    // found.
    std::stable_sort(out.begin(), out.end(),
                     [](const BoundFieldEntry& a, const BoundFieldEntry& b) { return a.hash < b.hash; });
}

// Expects entries already sorted by hash, as CollectBoundFieldEntries leaves them, and copies them
// in that order. The caller owns the result and releases it with DestroyBoundFieldTable.
BoundFieldTable* CreateBoundFieldTable(const dynamic_array<BoundFieldEntry>& entries, const void* scriptClass,
                                       const Object* builtFrom)
{
    // Header and entries share one block, so a single free releases both. An empty list is valid
    // too: its table finds nothing, but still spares the next bind from building the type tree
    // again.
    const size_t bytes = sizeof(BoundFieldTable) + sizeof(BoundFieldEntry) * entries.size();
    void* block = ORVEX_MALLOC_ALIGNED(kMemAnimation, bytes, alignof(BoundFieldTable));
    BoundFieldTable* table = new (block) BoundFieldTable();
    table->scriptClass = scriptClass;
    table->builtFrom = builtFrom;
    table->count = int64_t(entries.size());
    BoundFieldEntry* at = table->Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        new (&at[i]) BoundFieldEntry(entries[i]);
    return table;
}

void DestroyBoundFieldTable(BoundFieldTable* table)
{
    if (table != nullptr)
        ORVEX_FREE(kMemAnimation, table);
}

const BoundFieldEntry* BoundFieldTable::Find(uint32_t hash) const
{
    const BoundFieldEntry* begin = Entries();
    const BoundFieldEntry* end = begin + count;
    // lower_bound gives the first entry whose hash is not smaller, which may be a different hash
    // or the end, so both are checked before it counts as a hit.
    const BoundFieldEntry* it =
        std::lower_bound(begin, end, hash, [](const BoundFieldEntry& e, uint32_t h) { return e.hash < h; });
    return it != end && it->hash == hash ? it : nullptr;
}

// ---- custom bindings over a property table

int32_t GenericPropertyBinding::RegisterProperty(const char* path, Getter getter, Setter setter)
{
    // The returned index is the property's position in the list, and -1 means that the list is
    // full.
    if (m_Properties.size() >= size_t(kMaxProperties))
        return -1;
    m_Properties.push_back(Property{Crc(path), getter, setter});
    return int32_t(m_Properties.size() - 1);
}

float GenericPropertyBinding::GetFloatValue(const BoundValue& value) const
{
    // The attribute is by now the property index that Resolve stored, not the path hash of the
    // binding.
    if (value.attribute >= m_Properties.size() || value.target == nullptr)
        return 0.0f;
    return m_Properties[value.attribute].getter(*value.target);
}

void GenericPropertyBinding::SetFloatValue(const BoundValue& value, float v) const
{
    if (value.attribute < m_Properties.size() && value.target != nullptr)
        m_Properties[value.attribute].setter(*value.target, v);
}

bool GenericPropertyBinding::LookupAttribute(const char* name, uint32_t& hash) const
{
    // The hash is written even when no property has it, so only the return value tells whether the
    // name is known.
    hash = Crc(name);
    for (const Property& p : m_Properties)
        if (p.hash == hash)
            return true;
    return false;
}

// Trades the binding's path hash for an index once, at bind time, so that later reads and writes
// go straight to the accessor without a search. On a miss, out is left as it was.
bool GenericPropertyBinding::Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const
{
    for (size_t i = 0; i < m_Properties.size(); ++i)
        if (m_Properties[i].hash == binding.attribute)
        {
            out.attribute = uint32_t(i);
            out.target = &component;
            return true;
        }
    return false;
}

// ---- 2. the cache

AnimationBindingCache::AnimationBindingCache() : m_ActiveStateHash(Crc("m_IsActive")) {}

AnimationBindingCache::~AnimationBindingCache()
{
    // Slots of types that were never bound hold null, which DestroyBoundFieldTable accepts.
    for (BoundFieldTable* t : m_NativeTables)
        DestroyBoundFieldTable(t);
    FlushScriptTables();
}

// Replaces whatever the slot held; a null binding empties it and clears its type as well. The
// cache's destructor does not delete bindings, so their owner has to keep them alive as long as
// the cache can use them.
bool AnimationBindingCache::RegisterCustomBinding(const TypeRecord* type, int32_t index, IAnimationBinding* binding)
{
    if (index < 0 || index >= kCustomBindingSlots)
        return false;
    m_Custom[index] = binding;
    m_CustomTypes[index] = binding ? type : nullptr;
    return true;
}

bool AnimationBindingCache::GenerateCustomBinding(int32_t classID, const char* path, bool pptr,
                                                  GenericBinding& binding) const
{
    const TypeRecord* type = TypeRegistry::FindByClassID(classID);
    if (type == nullptr || path == nullptr)
        return false;
    // Lower slots are asked first, so when two slots accept the same path the lower index wins and
    // becomes the customType.
    for (int32_t i = 0; i < kCustomBindingSlots; ++i)
    {
        if (m_Custom[i] == nullptr || m_CustomTypes[i] == nullptr || !type->IsDerivedFrom(m_CustomTypes[i]))
            continue;
        // Each slot works on a copy, so one that refuses the path after changing some fields
        // leaves no trace in the caller's binding.
        GenericBinding b = binding;
        if (m_Custom[i]->GenerateBinding(path, pptr, b))
        {
            binding = b;
            binding.customType = uint8_t(i);
            return true;
        }
    }
    return false;
}

IAnimationBinding* AnimationBindingCache::GetCustomBinding(int32_t index) const
{
    return index >= 0 && index < kCustomBindingSlots ? m_Custom[index] : nullptr;
}

// Entry pointers returned by BindScript point into these tables and die here. A BoundValue
// survives, because it keeps an address inside the script instance and not a pointer to an entry.
void AnimationBindingCache::FlushScriptTables()
{
    for (BoundFieldTable* t : m_ScriptTables)
        DestroyBoundFieldTable(t);
    m_ScriptTables.clear_dealloc();
}

bool AnimationBindingCache::BindCustom(const GenericBinding& binding, GameObject& owner, BoundValue& out)
{
    Object* component = nullptr;
    if (binding.typeID == kClassID_NovaBehaviour)
        component = FindScriptComponent(owner, binding);
    else
        component = FindComponentOfClass(owner, TypeRegistry::FindByClassID(binding.typeID));
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    // The test of custom also covers the range: GetCustomBinding returns null for a bad index, so
    // m_CustomTypes is indexed below only with a valid one.
    if (component == nullptr || custom == nullptr)
        return false;
    // A slot's accessors take the component as the class it was registered
    // for: a curve whose class names another component (a transform under a
    // renderer's slot) binds nothing rather than reach the wrong object.
    const TypeRecord* slotType = m_CustomTypes[binding.customType];
    if (slotType == nullptr || !component->IsDerivedFrom(slotType))
        return false;
    // Filled aside and copied to out only on success, so a failed Resolve can't leave a
    // half-written value with the caller.
    BoundValue filled;
    filled.type = binding.customType;
    filled.custom = custom;
    filled.target = component;
    if (!custom->Resolve(*component, binding, filled))
        return false;
    // Set again because Resolve was given the whole value and may have changed them. The type must
    // be the slot number for the read and write functions to reach the custom binding.
    filled.type = binding.customType;
    filled.custom = custom;
    out = filled;
    return true;
}

// Finds the field in a table shared by instances of the same class, building that table on first
// use. On success out points into this behaviour's own instance. The returned entry belongs to the
// table and should be used before the next flush.
const BoundFieldEntry* AnimationBindingCache::BindScript(const GenericBinding& binding, GameObject& owner,
                                                         BoundValue& out)
{
    NovaBehaviour* behaviour = FindScriptComponent(owner, binding);
    ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr)
        return nullptr;
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    BoundFieldTable* table = nullptr;
    // Tables are keyed by the exact class of the instance, not by the class the binding names,
    // since a derived class has fields of its own.
    for (BoundFieldTable* t : m_ScriptTables)
        if (t->scriptClass == klass)
        {
            table = t;
            break;
        }
    if (table == nullptr)
    {
        TypeTree tree;
        TypeTreeBuildTransfer transfer(tree, 0);
        const TypeRecord* record = behaviour->GetTypeRecord();
        // A script's fields lie in two blocks of memory, the native behaviour and its managed
        // instance, so both ranges are given to the transfer. A size that isn't positive is passed
        // as 0, an empty range.
        transfer.SetObjectRange(behaviour, record && record->size > 0 ? size_t(record->size) : 0);
        const int32_t size = ScriptingClassGetInstanceSize(klass);
        transfer.SetSecondRange(instance, size > 0 ? size_t(size) : 0);
        behaviour->TransferTypeTree(transfer);
        dynamic_array<BoundFieldEntry> entries(kMemTempAlloc);
        CollectBoundFieldEntries(tree, true, klass, entries);
        table = CreateBoundFieldTable(entries, klass, behaviour);
        m_ScriptTables.push_back(table);
    }
    const BoundFieldEntry* e = table->Find(binding.attribute);
    if (e == nullptr)
        return nullptr;
    // Offsets are the same for instances of one class; only the base address differs. So a table
    // built from one behaviour serves the others.
    out.address = reinterpret_cast<uint8_t*>(instance) + e->offset;
    out.type = int32_t(e->type);
    out.target = behaviour;
    return e;
}

const BoundFieldEntry* AnimationBindingCache::BindNative(const GenericBinding& binding, GameObject& owner,
                                                         BoundValue& out)
{
    const TypeRecord* type = TypeRegistry::FindByClassID(binding.typeID);
    Orvex::Component* component = FindComponentOfClass(owner, type);
    if (component == nullptr)
        return nullptr;
    // The table follows the component's real type, which may derive from the type the binding
    // names and hold more fields. Each derived type therefore gets its own table.
    const TypeRecord* actual = component->GetTypeRecord();
    const uint32_t slot = actual->runtimeTypeIndex;
    if (slot == kInvalidRuntimeTypeIndex)
        return nullptr;
    // The table list is indexed by runtime type and grows to the current type count on demand. New
    // slots start as null, meaning not built yet.
    if (m_NativeTables.size() < TypeRegistry::GetTypeCount())
        m_NativeTables.resize_initialized(TypeRegistry::GetTypeCount(), nullptr);
    if (slot >= m_NativeTables.size())
        return nullptr;
    // A reference to the slot, so the table created below is stored in the cache by the assignment
    // itself.
    BoundFieldTable*& table = m_NativeTables[slot];
    if (table == nullptr)
    {
        TypeTree tree;
        GenerateTypeTree(*component, tree, 0);
        dynamic_array<BoundFieldEntry> entries(kMemTempAlloc);
        CollectBoundFieldEntries(tree, false, nullptr, entries);
        table = CreateBoundFieldTable(entries, nullptr, component);
    }
    const BoundFieldEntry* e = table->Find(binding.attribute);
    if (e == nullptr)
        return nullptr;
    out.address = reinterpret_cast<uint8_t*>(component) + e->offset;
    out.type = int32_t(e->type);
    out.target = component;
    return e;
}

// Tries the roads in a fixed order: custom slot, the game object's active state, the animator,
// then script or native field tables. A nonzero customType decides alone; if that slot fails, the
// field tables are not tried.
bool AnimationBindingCache::BindFloatValue(const GenericBinding& binding, Transform& target, BoundValue& out)
{
    out = BoundValue();
    GameObject* owner = target.GetGameObjectPtr();
    if (owner == nullptr)
        return false;
    if (binding.customType != 0)
        return BindCustom(binding, *owner, out);
    if (binding.typeID == kClassID_GameObject)
    {
        // The animator's own game object is never switched off by its curves.
        if (binding.attribute != m_ActiveStateHash || binding.path == 0)
            return false;
        out.type = kBoundValueActiveState;
        out.target = owner;
        return true;
    }
    if (binding.typeID == kClassID_Animator)
        return true; // bound to keep its curve's slot, written never (type 0)
    const BoundFieldEntry* e =
        binding.typeID == kClassID_NovaBehaviour ? BindScript(binding, *owner, out) : BindNative(binding, *owner, out);
    // BindScript and BindNative fill out before the type is known to fit. A reference field found
    // under a float curve is therefore wiped again, so a failed bind leaves an empty value.
    if (e == nullptr || (e->type != kBoundValueFloat && e->type != kBoundValueBool))
    {
        out = BoundValue();
        return false;
    }
    return true;
}

// Returns the class that assigned objects should have, or null when nothing was bound. A custom
// slot can't name a narrower class and reports plain Object; a script field reports the engine
// class found for its declared type. Native components have object curves only through custom
// slots.
const TypeRecord* AnimationBindingCache::BindObjectReferenceValue(const GenericBinding& binding, Transform& target,
                                                                  BoundValue& out)
{
    out = BoundValue();
    GameObject* owner = target.GetGameObjectPtr();
    if (owner == nullptr)
        return nullptr;
    if (binding.customType != 0)
        return BindCustom(binding, *owner, out) ? &Object::s_TypeRecord : nullptr;
    if (binding.typeID != kClassID_NovaBehaviour)
        return nullptr;
    const BoundFieldEntry* e = BindScript(binding, *owner, out);
    if (e == nullptr || e->type != kBoundValueObjectReference)
    {
        out = BoundValue();
        return nullptr;
    }
    return e->referencedClass;
}

// Creates the cache on first use. The reference is good until DestroyAnimationBindingCache, and a
// later call would create a new cache.
AnimationBindingCache& GetAnimationBindingCache()
{
    if (s_Cache == nullptr)
        CreateAnimationBindingCache();
    return *s_Cache;
}

void CreateAnimationBindingCache()
{
    if (s_Cache != nullptr)
        return;
    // Set before the two register calls, which fill the custom slots of this same cache.
    s_Cache = NewWithLabel(AnimationBindingCache, kMemAnimation);
    RegisterRendererAnimationBindings(*s_Cache);
    RegisterBehaviourAnimationBinding(*s_Cache);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Script classes can be replaced when this callback runs, and the script tables are keyed by
    // class pointer, so they must be flushed with it. The Contains test keeps the callback from
    // being registered twice.
    if (!callbacks.clearScriptMethodLookupCache.Contains(&FlushScriptTablesCallback))
        callbacks.clearScriptMethodLookupCache.Register(&FlushScriptTablesCallback);
}

void DestroyAnimationBindingCache()
{
    GetGlobalCallbacks().clearScriptMethodLookupCache.Unregister(&FlushScriptTablesCallback);
    // The cache goes before the renderer bindings are torn down, so its slots don't outlive what
    // they were registered with.
    if (s_Cache != nullptr)
        DeleteWithLabel(s_Cache, kMemAnimation);
    s_Cache = nullptr;
    DestroyRendererAnimationBindings();
}

bool IsAnimatorInternalBinding(const GenericBinding& binding)
{
    return binding.typeID == kClassID_Animator && binding.customType == 8;
}

// ---- 3. reading and writing

float GetBoundFloat(const BoundValue& value)
{
    switch (value.type)
    {
    case kBoundValueNone:
        return 0.0f;
    case kBoundValueFloat:
    {
        float v;
        // The address is a computed byte position inside an object, so the value is copied out
        // instead of read through a cast float pointer.
        std::memcpy(&v, value.address, sizeof v);
        return v;
    }
    case kBoundValueBool:
        return *static_cast<const uint8_t*>(value.address) != 0 ? 1.0f : 0.0f;
    case kBoundValueActiveState:
    {
        const GameObject* go = static_cast<const GameObject*>(value.target);
        return go && go->IsSelfActive() ? 1.0f : 0.0f;
    }
    case kBoundValueObjectReference:
        return 0.0f;
    // Any other type is a custom slot number, as set by BindCustom.
    default:
        return value.custom ? value.custom->GetFloatValue(value) : 0.0f;
    }
}

// Returns true only when a field in memory was changed directly. Active state and custom values
// return false even when they took effect, because SetActive or the custom setter has already done
// the work.
bool SetBoundFloat(const BoundValue& value, float v)
{
    switch (value.type)
    {
    case kBoundValueNone:
    case kBoundValueObjectReference:
        return false;
    case kBoundValueFloat:
    {
        float old;
        std::memcpy(&old, value.address, sizeof old);
        std::memcpy(value.address, &v, sizeof v);
        // Compares by value: writing -0.0 over 0.0 counts as no change although the bits differ,
        // while writing NaN always counts as a change.
        return !(old == v);
    }
    case kBoundValueBool:
    {
        uint8_t* at = static_cast<uint8_t*>(value.address);
        // Values within 0.001 of zero are false, the limit included: 0.0005 gives 0, while 0.5 and
        // -0.5 give 1. NaN fails both comparisons and gives 0.
        const uint8_t b = (v < -kBoolThreshold || v > kBoolThreshold) ? 1 : 0;
        const bool changed = *at != b;
        *at = b;
        return changed;
    }
    case kBoundValueActiveState:
    {
        GameObject* go = static_cast<GameObject*>(value.target);
        const bool on = v < -kBoolThreshold || v > kBoolThreshold;
        // SetActive is called only on a real switch, so a curve that holds its value doesn't
        // trigger it at each write.
        if (go != nullptr && go->IsSelfActive() != on)
            go->SetActive(on);
        return false;
    }
    default:
        if (value.custom != nullptr)
            value.custom->SetFloatValue(value, v);
        return false;
    }
}

InstanceID GetBoundObject(const BoundValue& value)
{
    if (value.type == kBoundValueObjectReference)
    {
        // The field holds a reference to the managed wrapper, not an instance ID, so it is
        // translated; an empty field gives 0.
        ScriptingObjectPtr held;
        std::memcpy(&held, value.address, sizeof held);
        return held ? GetInstanceIDFromScriptingWrapper(held) : InstanceID(0);
    }
    if (value.type != kBoundValueNone && value.type < AnimationBindingCache::kCustomBindingSlots && value.custom)
        return value.custom->GetPPtrValue(value);
    return InstanceID(0);
}

bool SetBoundObject(const BoundValue& value, InstanceID id)
{
    if (value.type == kBoundValueObjectReference)
    {
        // ID 0 clears the field. Change is judged by comparing wrapper references, so assigning
        // the object already held returns false if it yields the same wrapper.
        ScriptingObjectPtr next = id != 0 ? InstanceIDToScriptingObject(id) : nullptr;
        ScriptingObjectPtr held;
        std::memcpy(&held, value.address, sizeof held);
        std::memcpy(value.address, &next, sizeof next);
        return held != next;
    }
    // Custom slots apply the object themselves and report no change, as in SetBoundFloat.
    if (value.type != kBoundValueNone && value.type < AnimationBindingCache::kCustomBindingSlots && value.custom)
        value.custom->SetPPtrValue(value, id);
    return false;
}

void NotifyAnimatedTarget(Object& target)
{
    // The direct writes above bypass the object's own setters, so this call is what lets it react
    // to its new field values. The flag tells it that animation is the cause and not a load.
    target.AwakeAfterLoad(kAwakeAnimatedFields);
}
