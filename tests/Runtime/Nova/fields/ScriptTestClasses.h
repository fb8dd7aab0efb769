#pragma once
// Managed classes for the script-field tests: stand-ins for the engine core
// module's types (until the scripting API exists), small script classes in a
// script assembly, and a behaviour that carries a script instance the way the
// scripting bridge's behaviour will.
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/fields/ScriptFieldCommands.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Attributes.h"
#include "System/Collections/Generic/List.h"
#include "System/Type.h"
#include "engine/core/curves/AnimationCurve.h"
#include "engine/core/curves/Gradient.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/transfer/TransferMacros.h"
#include "zaltro/array.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace oe
{
// --- the core module's stand-ins ------------------------------------------------
class Object : public System::Object
{
    ZALTRO_DECLARE(Object)
    void* m_CachedPtr;
};
class GameObject : public Object
{
    ZALTRO_DECLARE(GameObject)
};
class NovaBehaviour : public Object
{
    ZALTRO_DECLARE(NovaBehaviour)
};
class SerializeField : public System::Attribute
{
    ZALTRO_DECLARE(SerializeField)
    void ctor() {}
};
class SerializePrivateVariables : public System::Attribute
{
    ZALTRO_DECLARE(SerializePrivateVariables)
    void ctor() {}
};
// The name a field was stored under before a rename.
class FormerlySerializedAsAttribute : public System::Attribute
{
    ZALTRO_DECLARE(FormerlySerializedAsAttribute)
    Ref<System::String> m_oldName;
    void ctor(const char* oldName) { m_oldName = System::String::FromUtf8(oldName); }
};
class ISerializationCallbackReceiver
{
    ZALTRO_DECLARE(ISerializationCallbackReceiver)
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

// Native values behind managed wrappers live as long as the test process
// (the collector never destroys managed objects).
template <class N> N* MakeNative()
{
    static std::mutex mutex;
    static std::vector<std::unique_ptr<N>> owned;
    std::lock_guard<std::mutex> lock(mutex);
    owned.push_back(std::make_unique<N>());
    return owned.back().get();
}
struct RectOffsetNative
{
    int32_t left, right, top, bottom;
};
class AnimationCurve : public System::Object
{
    ZALTRO_DECLARE(AnimationCurve)
    void* m_Ptr;
    void ctor() { m_Ptr = MakeNative<::AnimationCurve>(); }
    ::AnimationCurve& Native() { return *static_cast<::AnimationCurve*>(m_Ptr); }
};
class Gradient : public System::Object
{
    ZALTRO_DECLARE(Gradient)
    void* m_Ptr;
    void ctor() { m_Ptr = MakeNative<::Gradient>(); }
    ::Gradient& Native() { return *static_cast<::Gradient*>(m_Ptr); }
};
class RectOffset : public System::Object
{
    ZALTRO_DECLARE(RectOffset)
    void* m_Ptr;
    void ctor() { m_Ptr = MakeNative<RectOffsetNative>(); }
    RectOffsetNative& Native() { return *static_cast<RectOffsetNative*>(m_Ptr); }
};

struct Vector2
{
    ZALTRO_DECLARE(Vector2)
    float x, y;
};
struct Vector3
{
    ZALTRO_DECLARE(Vector3)
    float x, y, z;
};
struct Vector4
{
    ZALTRO_DECLARE(Vector4)
    float x, y, z, w;
};
struct Quaternion
{
    ZALTRO_DECLARE(Quaternion)
    float x, y, z, w;
};
struct Color
{
    ZALTRO_DECLARE(Color)
    float r, g, b, a;
};
struct Color32
{
    ZALTRO_DECLARE(Color32)
    uint8_t r, g, b, a;
};
struct Rect
{
    ZALTRO_DECLARE(Rect)
    float x, y, width, height;
};
struct Bounds
{
    ZALTRO_DECLARE(Bounds)
    Vector3 center, extents;
};
// Column-major, as the managed matrix keeps it.
struct Matrix4x4
{
    ZALTRO_DECLARE(Matrix4x4)
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
};
struct Vector2Int
{
    ZALTRO_DECLARE(Vector2Int)
    int32_t x, y;
};
struct Vector3Int
{
    ZALTRO_DECLARE(Vector3Int)
    int32_t x, y, z;
};
struct BoundsInt
{
    ZALTRO_DECLARE(BoundsInt)
    Vector3Int position, size;
};
struct RectInt
{
    ZALTRO_DECLARE(RectInt)
    int32_t x, y, width, height;
};
struct LayerMask
{
    ZALTRO_DECLARE(LayerMask)
    int32_t mask;
};
struct PropertyName
{
    ZALTRO_DECLARE(PropertyName)
    int32_t id;
};
} // namespace oe

namespace game
{
using System::String;
template <class T> using Arr = zaltro::Array<T>;
template <class T> using List = System::Collections::Generic::List<T>;

enum class Mood : int32_t
{
    Calm = 0,
    Angry = 3,
};
ZALTRO_DECLARE_ENUM(Mood)
enum class Huge : int64_t
{
    Small = 0,
};
ZALTRO_DECLARE_ENUM(Huge)

// A serializable struct with a reference inside.
struct Slot
{
    ZALTRO_DECLARE(Slot)
    int32_t count;
    Ref<oe::GameObject> owner;
    uint8_t flag;
};

// A fixed buffer of four ints, and a struct holding one.
struct FourInts
{
    ZALTRO_DECLARE(FourInts)
    int32_t FixedElementField;
    int32_t rest[3];
};
struct Packed
{
    ZALTRO_DECLARE(Packed)
    int16_t tag;
    FourInts values;
};

// A serializable class with callbacks that count their calls.
class Item : public System::Object, public oe::ISerializationCallbackReceiver
{
    ZALTRO_DECLARE(Item)
    Ref<String> label;
    int32_t weight;
    Ref<oe::GameObject> holder;
    int32_t beforeCalls;
    int32_t afterCalls;
    int32_t fieldsSeenAtAfter; // weight when OnAfterDeserialize ran
    void ctor() { weight = -1; }
    void OnBeforeSerialize() override { ++beforeCalls; }
    void OnAfterDeserialize() override
    {
        ++afterCalls;
        fieldsSeenAtAfter = weight;
    }
};

// One field of every kind the command tables support.
class AllFields : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(AllFields)
    int32_t i32;
    bool flag;
    float f32;
    Ref<String> text;
    oe::Vector3 v3;
    oe::Vector3Int v3i;
    oe::Vector2 v2;
    oe::Vector2Int v2i;
    oe::Quaternion q;
    oe::Color color;
    oe::Bounds bounds;
    oe::BoundsInt boundsInt;
    uint8_t u8;
    int16_t i16;
    int64_t i64;
    char16_t ch;
    oe::Vector4 v4;
    oe::Rect rect;
    oe::RectInt rectInt;
    oe::Matrix4x4 matrix;
    oe::Color32 color32;
    oe::LayerMask layers;
    oe::PropertyName property;
    int8_t i8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    double f64;
    Mood mood;
    Ref<oe::GameObject> target;
    Ref<Arr<int32_t>> ints;
    Ref<List<float>> floats;
    Ref<Arr<Ref<String>>> names;
    Ref<Arr<oe::Vector3>> points;
    Ref<Arr<uint8_t>> bytes;
    Ref<Arr<Ref<oe::GameObject>>> targets;
    Ref<List<Ref<oe::GameObject>>> targetList;
    Ref<Item> item;
    Ref<Arr<Ref<Item>>> items;
    Ref<List<Ref<Item>>> itemList;
    Slot slot;
    Ref<Arr<Slot>> slots;
    Packed packed;
    int32_t secret;                     // private, not serialized
    int32_t kept;                       // private with SerializeField
    int32_t frozen;                     // public read-only
    Ref<AllFields> self;                // its own class, an engine object: serialized
    Ref<Arr<Ref<Arr<int32_t>>>> jagged; // no command
    Huge huge;                          // 64-bit enum: refused
};

// Managed objects that wrap native values.
class Wrapped : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(Wrapped)
    Ref<oe::AnimationCurve> curve;
    Ref<oe::Gradient> gradient;
    Ref<oe::RectOffset> offset;
    Ref<Arr<Ref<oe::RectOffset>>> offsets;
};

// One reference to another object of the same file.
class Linked : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(Linked)
    Ref<oe::GameObject> other;
};

// A class with only numbers (its remap list is empty).
class Numbers : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(Numbers)
    int32_t a;
    float b;
};

// Base and derived script classes: base fields come first.
class BaseScript : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(BaseScript)
    int32_t baseValue;
};
class DerivedScript : public BaseScript
{
    ZALTRO_DECLARE(DerivedScript)
    int32_t derivedValue;
};

// Two classes that hold each other: the depth limit stops the chain.
class ChainB;
class ChainA : public System::Object
{
    ZALTRO_DECLARE(ChainA)
    Ref<ChainB> next;
    oe::Vector2Int pad;
};
class ChainB : public System::Object
{
    ZALTRO_DECLARE(ChainB)
    Ref<ChainA> next;
    oe::Vector2Int pad;
};
class ChainRoot : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(ChainRoot)
    Ref<ChainA> head;
};

// Private fields serialized through the class attribute.
class PrivateScript : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(PrivateScript)
    int32_t hidden;
};

// A small class whose stored layout is derived by hand in the golden test.
class Golden : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(Golden)
    bool on;
    int32_t count;
    int16_t small;
    Ref<String> word;
    Ref<Arr<uint8_t>> raw;
    double ratio;
};

// The same script stored with another layout, for the converting read.
class Reshaped : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(Reshaped)
    float count;             // was int
    int32_t ratio;           // was float: no converter, keeps its value
    Ref<Arr<float>> values;  // was int[]
    Ref<List<int32_t>> list; // was int[]
    oe::Vector2 point;       // was Vector3
    int32_t renamed;         // was "oldName" (registered)
    int32_t unrenamed;       // was "otherOld" (not registered)
    Ref<Item> item;          // not stored
    int32_t tail;
    Packed packed; // stored with 5 elements
};
class Stored : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(Stored)
    int32_t count;
    float ratio;
    Ref<Arr<int32_t>> values;
    Ref<Arr<int32_t>> list;
    oe::Vector3 point;
    int32_t oldName;
    int32_t otherOld;
    int32_t tail;
    Ref<Arr<int32_t>> packed; // stored as a plain array under the buffer's name
};
// Fields renamed in code, read from data stored under their old names.
class RenamedItem : public System::Object
{
    ZALTRO_DECLARE(RenamedItem)
    int32_t weight; // was "oldWeight"
};
class RenamedBase : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(RenamedBase)
    int32_t baseValue; // was "legacyBase"
};
class Renamed : public RenamedBase
{
    ZALTRO_DECLARE(Renamed)
    int32_t value;     // was "first", later "second"
    int32_t untouched; // was "gone": not stored under either name
    Ref<RenamedItem> item;
};
class OldItem : public System::Object
{
    ZALTRO_DECLARE(OldItem)
    int32_t oldWeight;
};
class OldNames : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(OldNames)
    int32_t legacyBase;
    int32_t second;
    Ref<OldItem> item;
};
} // namespace game

// --- the behaviour that carries a script instance --------------------------------
class ScriptHost : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ScriptHost, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    ScriptHost(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Creates the script instance of `klass` (without constructor) and binds it.
    ScriptingObjectPtr AttachScript(ScriptingClassPtr klass, NovaScriptCache* cache);
    ScriptingObjectPtr Instance() const { return ManagedObjectHandleTarget(GetManagedObjectHandle()); }
    template <class T> T* As() const { return static_cast<T*>(Instance()); }

    PPtr<Object> m_Script;
    CoreString m_Name;
    NovaScriptCache* m_Cache = nullptr;
};

// Registers the engine classes, builds the command tables and names the
// test script assembly (once per process).
void SetUpScriptFieldTests();
