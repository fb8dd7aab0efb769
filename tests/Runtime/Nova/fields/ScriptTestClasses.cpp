#include "tests/Runtime/Nova/fields/ScriptTestClasses.h"

#include "engine/transfer/AllTransfers.h"
#include "zaltro/api.h"
#include "zaltro/metadata.h"

namespace
{
constexpr const char* kCore = "OrvexEngine.CoreModule.dll";
constexpr const char* kGame = "Assembly-Game.dll";
constexpr uint32_t kPublic = zaltro::TypeAttr::Public;
// Used for classes and values stored inline as part of a script. The scripts themselves derive
// from NovaBehaviour and are registered with kPublic alone.
constexpr uint32_t kSerializable = zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable;
} // namespace

using namespace game;

// --- core module stand-ins ----------------------------------------------------------
ZALTRO_CLASS_NAMED(oe::Object, "OrvexEngine", "Object", kCore, kSerializable)
{
    c.Field("m_CachedPtr", &oe::Object::m_CachedPtr).Private();
}
ZALTRO_CLASS_NAMED(oe::GameObject, "OrvexEngine", "GameObject", kCore, kPublic | zaltro::TypeAttr::Sealed)
{
    c.Base<oe::Object>();
}
ZALTRO_CLASS_NAMED(oe::NovaBehaviour, "OrvexEngine", "NovaBehaviour", kCore, kPublic)
{
    c.Base<oe::Object>();
}
ZALTRO_CLASS_NAMED(oe::SerializeField, "OrvexEngine", "SerializeField", kCore, kPublic)
{
    c.Base<System::Attribute>();
    c.Ctor<&oe::SerializeField::ctor>();
}
ZALTRO_CLASS_NAMED(oe::SerializePrivateVariables, "OrvexEngine", "SerializePrivateVariables", kCore, kPublic)
{
    c.Base<System::Attribute>();
    c.Ctor<&oe::SerializePrivateVariables::ctor>();
}
// Carries one old field name. A field can have several of these, as Renamed::value does.
ZALTRO_CLASS_NAMED(oe::FormerlySerializedAsAttribute, "OrvexEngine.Serialization", "FormerlySerializedAsAttribute",
                   kCore, kPublic | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    c.Field("m_oldName", &oe::FormerlySerializedAsAttribute::m_oldName).Private();
}
// Item implements this interface; its two methods are how the tests count when a transfer calls
// back into a script.
ZALTRO_INTERFACE(oe::ISerializationCallbackReceiver, "OrvexEngine", "ISerializationCallbackReceiver", kCore)
{
    c.Method<&oe::ISerializationCallbackReceiver::OnBeforeSerialize>("OnBeforeSerialize").Abstract().Virtual();
    c.Method<&oe::ISerializationCallbackReceiver::OnAfterDeserialize>("OnAfterDeserialize").Abstract().Virtual();
}

// This class and the next two are, like the real styles, managed shells: their only field is a
// private pointer to native data that the constructor sets up.
ZALTRO_CLASS_NAMED(oe::AnimationCurve, "OrvexEngine", "AnimationCurve", kCore, kSerializable | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &oe::AnimationCurve::m_Ptr).Private();
    c.Ctor<&oe::AnimationCurve::ctor>();
}
ZALTRO_CLASS_NAMED(oe::Gradient, "OrvexEngine", "Gradient", kCore, kSerializable | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &oe::Gradient::m_Ptr).Private();
    c.Ctor<&oe::Gradient::ctor>();
}
ZALTRO_CLASS_NAMED(oe::RectOffset, "OrvexEngine", "RectOffset", kCore, kSerializable | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &oe::RectOffset::m_Ptr).Private();
    c.Ctor<&oe::RectOffset::ctor>();
}

// Registers members under their own names through the class builder c of the surrounding body. The
// parameters skip the letter c, since a parameter of that name would replace the builder inside
// the macro. Each macro expands to several statements with no final semicolon, so it belongs in a
// braced body and the caller ends it. FIELDS3 and FIELDS4 build on the shorter ones and keep the
// argument order.
#define FIELDS2(T, a, b)                                                                                               \
    c.Field(#a, &T::a);                                                                                                \
    c.Field(#b, &T::b)
#define FIELDS3(T, a, b, d)                                                                                            \
    FIELDS2(T, a, b);                                                                                                  \
    c.Field(#d, &T::d)
#define FIELDS4(T, a, b, d, e)                                                                                         \
    FIELDS3(T, a, b, d);                                                                                               \
    c.Field(#e, &T::e)

ZALTRO_VALUE(oe::Vector2, "OrvexEngine", "Vector2", kCore, kSerializable)
{
    FIELDS2(oe::Vector2, x, y);
}
ZALTRO_VALUE(oe::Vector3, "OrvexEngine", "Vector3", kCore, kSerializable)
{
    FIELDS3(oe::Vector3, x, y, z);
}
ZALTRO_VALUE(oe::Vector4, "OrvexEngine", "Vector4", kCore, kSerializable)
{
    FIELDS4(oe::Vector4, x, y, z, w);
}
ZALTRO_VALUE(oe::Quaternion, "OrvexEngine", "Quaternion", kCore, kSerializable)
{
    FIELDS4(oe::Quaternion, x, y, z, w);
}
ZALTRO_VALUE(oe::Color, "OrvexEngine", "Color", kCore, kSerializable)
{
    FIELDS4(oe::Color, r, g, b, a);
}
ZALTRO_VALUE(oe::Color32, "OrvexEngine", "Color32", kCore, kSerializable)
{
    FIELDS4(oe::Color32, r, g, b, a);
}
ZALTRO_VALUE(oe::Rect, "OrvexEngine", "Rect", kCore, kSerializable)
{
    FIELDS4(oe::Rect, x, y, width, height);
}
ZALTRO_VALUE(oe::Bounds, "OrvexEngine", "Bounds", kCore, kSerializable)
{
    FIELDS2(oe::Bounds, center, extents);
}
ZALTRO_VALUE(oe::Matrix4x4, "OrvexEngine", "Matrix4x4", kCore, kSerializable)
{
    // The elements are registered column by column: the row number changes first, then the column.
    FIELDS4(oe::Matrix4x4, m00, m10, m20, m30);
    FIELDS4(oe::Matrix4x4, m01, m11, m21, m31);
    FIELDS4(oe::Matrix4x4, m02, m12, m22, m32);
    FIELDS4(oe::Matrix4x4, m03, m13, m23, m33);
}
ZALTRO_VALUE(oe::Vector2Int, "OrvexEngine", "Vector2Int", kCore, kSerializable)
{
    FIELDS2(oe::Vector2Int, x, y);
}
ZALTRO_VALUE(oe::Vector3Int, "OrvexEngine", "Vector3Int", kCore, kSerializable)
{
    FIELDS3(oe::Vector3Int, x, y, z);
}
ZALTRO_VALUE(oe::BoundsInt, "OrvexEngine", "BoundsInt", kCore, kSerializable)
{
    FIELDS2(oe::BoundsInt, position, size);
}
ZALTRO_VALUE(oe::RectInt, "OrvexEngine", "RectInt", kCore, kSerializable)
{
    FIELDS4(oe::RectInt, x, y, width, height);
}
ZALTRO_VALUE(oe::LayerMask, "OrvexEngine", "LayerMask", kCore, kSerializable)
{
    // The registered name differs from the C++ member here, so FIELDS macros, which take the name
    // from the member, cannot be used.
    c.Field("m_Mask", &oe::LayerMask::mask);
}
ZALTRO_VALUE(oe::PropertyName, "OrvexEngine", "PropertyName", kCore, kSerializable)
{
    c.Field("id", &oe::PropertyName::id);
}

// --- script assembly ------------------------------------------------------------------
namespace game
{
ZALTRO_ENUM(Mood, "Game", "Mood", kGame)
{
    c.Value("Calm", 0);
    // The gap after 0 makes the value differ from the position in the list, so mixing up the two
    // would show.
    c.Value("Angry", 3);
}
ZALTRO_ENUM(Huge, "Game", "Huge", kGame)
{
    c.Value("Small", 0);
}
} // namespace game

ZALTRO_VALUE(Slot, "Game", "Slot", kGame, kSerializable)
{
    FIELDS3(Slot, count, owner, flag);
}
// The struct behind a fixed buffer: only its first element is a visible field, and the remaining
// storage is declared through Unreflected. Unlike Slot and Packed it is not marked serializable.
ZALTRO_VALUE(FourInts, "Game", "FourInts", kGame, kPublic)
{
    c.Field("FixedElementField", &FourInts::FixedElementField);
    c.Unreflected(&FourInts::rest);
}
ZALTRO_VALUE(Packed, "Game", "Packed", kGame, kSerializable)
{
    c.Field("tag", &Packed::tag);
    // The attribute marks this field as a fixed buffer and not as an ordinary nested struct.
    c.Field("values", &Packed::values).Attr<System::Runtime::CompilerServices::FixedBufferAttribute>();
}
ZALTRO_CLASS(Item, "Game", kGame, kSerializable)
{
    c.Implements<oe::ISerializationCallbackReceiver>();
    FIELDS3(Item, label, weight, holder);
    // The counters are changed by the callbacks during a transfer. Keeping them out of the stored
    // data means that they count only what happened to this instance.
    c.Field("beforeCalls", &Item::beforeCalls).NotSerialized();
    c.Field("afterCalls", &Item::afterCalls).NotSerialized();
    c.Field("fieldsSeenAtAfter", &Item::fieldsSeenAtAfter).NotSerialized();
    c.Ctor<&Item::ctor>();
    c.Method<&Item::OnBeforeSerialize>("OnBeforeSerialize").Virtual();
    c.Method<&Item::OnAfterDeserialize>("OnAfterDeserialize").Virtual();
}

// One script with a field of nearly every kind. The registration order is part of the tests: the
// remap test expects target, targets, targetList, item, items, slot, slots and self to be visited
// in just this order, so new fields have to be placed with that in mind.
ZALTRO_CLASS(AllFields, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    FIELDS4(AllFields, i32, flag, f32, text);
    FIELDS4(AllFields, v3, v3i, v2, v2i);
    FIELDS4(AllFields, q, color, bounds, boundsInt);
    FIELDS4(AllFields, u8, i16, i64, ch);
    FIELDS4(AllFields, v4, rect, rectInt, matrix);
    FIELDS3(AllFields, color32, layers, property);
    FIELDS4(AllFields, i8, u16, u32, u64);
    FIELDS3(AllFields, f64, mood, target);
    FIELDS4(AllFields, ints, floats, names, points);
    FIELDS3(AllFields, bytes, targets, targetList);
    FIELDS3(AllFields, item, items, itemList);
    FIELDS3(AllFields, slot, slots, packed);
    // Three fields that differ in access only: private without an attribute, private with
    // SerializeField, and read-only after construction.
    c.Field("secret", &AllFields::secret).Private();
    c.Field("kept", &AllFields::kept).Private().Attr<oe::SerializeField>();
    c.Field("frozen", &AllFields::frozen).InitOnly();
    FIELDS3(AllFields, self, jagged, huge);
}

ZALTRO_CLASS(Wrapped, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    FIELDS4(Wrapped, curve, gradient, offset, offsets);
}
// Keep this to the single field: a loading test patches the reference by its distance from the end
// of the written bytes.
ZALTRO_CLASS(Linked, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    c.Field("other", &Linked::other);
}
ZALTRO_CLASS(Numbers, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    FIELDS2(Numbers, a, b);
}
ZALTRO_CLASS(BaseScript, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    c.Field("baseValue", &BaseScript::baseValue);
}
// Adds one field to those inherited from BaseScript, so a walk has to cover two script classes.
ZALTRO_CLASS(DerivedScript, "Game", kGame, kPublic)
{
    c.Base<BaseScript>();
    c.Field("derivedValue", &DerivedScript::derivedValue);
}
ZALTRO_CLASS(ChainA, "Game", kGame, kSerializable)
{
    FIELDS2(ChainA, next, pad);
}
ZALTRO_CLASS(ChainB, "Game", kGame, kSerializable)
{
    FIELDS2(ChainB, next, pad);
}
ZALTRO_CLASS(ChainRoot, "", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    c.Field("head", &ChainRoot::head);
}
ZALTRO_CLASS(PrivateScript, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    c.Field("hidden", &PrivateScript::hidden).Private();
    // The attribute is on the class here and not on the field, unlike AllFields::kept.
    c.Attr<oe::SerializePrivateVariables>();
}
// The script stored and loaded with an unchanged layout, so its files go through the binary read.
ZALTRO_CLASS(Golden, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    FIELDS3(Golden, on, count, small);
    FIELDS3(Golden, word, raw, ratio);
}
// The changed form of Stored. Both have count, ratio, values, list, point, tail and packed, some
// with other types. renamed and unrenamed stand where Stored has oldName and otherOld, and item
// has no counterpart. tail comes after item so that a test can see reading go on past a missing
// field.
ZALTRO_CLASS(Reshaped, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    FIELDS4(Reshaped, count, ratio, values, list);
    FIELDS4(Reshaped, point, renamed, unrenamed, item);
    FIELDS2(Reshaped, tail, packed);
}
// Pairs with OldItem, whose field is called oldWeight. It shows that former names work inside a
// nested class as well as in the script itself.
ZALTRO_CLASS(RenamedItem, "Game", kGame, kSerializable)
{
    c.Field("weight", &RenamedItem::weight).Attr<oe::FormerlySerializedAsAttribute>("oldWeight");
}
ZALTRO_CLASS(RenamedBase, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    c.Field("baseValue", &RenamedBase::baseValue).Attr<oe::FormerlySerializedAsAttribute>("legacyBase");
}
// Pairs with OldNames. value has two former names, of which only "second" is stored there, so the
// search must go on past the first. Nothing stores "gone", so untouched keeps its value. baseValue
// comes from the base class and has a former name of its own.
ZALTRO_CLASS(Renamed, "Game", kGame, kPublic)
{
    c.Base<RenamedBase>();
    c.Field("value", &Renamed::value)
        .Attr<oe::FormerlySerializedAsAttribute>("first")
        .Attr<oe::FormerlySerializedAsAttribute>("second");
    c.Field("untouched", &Renamed::untouched).Attr<oe::FormerlySerializedAsAttribute>("gone");
    c.Field("item", &Renamed::item);
}
ZALTRO_CLASS(OldItem, "Game", kGame, kSerializable)
{
    c.Field("oldWeight", &OldItem::oldWeight);
}
// Declares all its fields in one class, while Renamed inherits the first one, so the read has to
// match by name and not by class.
ZALTRO_CLASS(OldNames, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    FIELDS3(OldNames, legacyBase, second, item);
}
// The earlier layout that the converting tests write and Reshaped reads; one test also converts
// back into it.
ZALTRO_CLASS(Stored, "Game", kGame, kPublic)
{
    c.Base<oe::NovaBehaviour>();
    FIELDS4(Stored, count, ratio, values, list);
    FIELDS4(Stored, point, oldName, otherOld, tail);
    c.Field("packed", &Stored::packed);
}

// --- the host behaviour -----------------------------------------------------------------
ORVEX_DEFINE_OBJECT_CLASS(ScriptHost, "ScriptHost", "", kClassID_NovaBehaviour, false, false)

template <class TransferFunction> void ScriptHost::Transfer(TransferFunction& transfer)
{
    uint8_t enabled = GetEnabled() ? 1 : 0;
    transfer.Transfer(enabled, "m_Enabled");
    // Pads the single byte to four, which the fixture's kHostPrefix counts on.
    transfer.Align();
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    // A host without a script instance transfers only the fields above. With a cache its class is
    // used, otherwise the class of the instance itself.
    if (ScriptingObjectPtr instance = Instance())
        TransferManagedObjectFields(transfer, instance, m_Cache ? m_Cache->klass : ScriptingObjectGetClass(instance),
                                    m_Cache);
}

void ScriptHost::TransferBinaryWrite(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}
void ScriptHost::TransferBinaryRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}
// Visits the references only, so the enabled byte and the name are left out. The script reference
// goes first, which is why the recorded lists in the remap tests begin with it.
void ScriptHost::TransferRemap(ReferenceRemapTransfer& transfer)
{
    // The functor is asked in both modes, so a collecting pass sees this reference too; the answer
    // is stored only when writing back.
    InstanceID script = transfer.GetFunctor().MapInstanceID(m_Script.GetInstanceID(), transfer.GetCurrentMetaFlags());
    if (transfer.IsWriteBack())
        m_Script.SetInstanceID(script);
    if (ScriptingObjectPtr instance = Instance())
        TransferManagedObjectFields(transfer, instance, m_Cache ? m_Cache->klass : ScriptingObjectGetClass(instance),
                                    m_Cache);
}
void ScriptHost::TransferTypeTree(TypeTreeBuildTransfer& transfer)
{
    // Opens the root node that all host and script fields hang under. The converting read asks for
    // the same name, "Base".
    transfer.BeginTransfer("Base", GetTypeRecord()->className, this, 0);
    Transfer(transfer);
    transfer.EndTransfer();
}
void ScriptHost::TransferConvertingRead(ConvertingReadTransfer& transfer)
{
    // Renamed script fields are registered under the script class's name.
    ScriptingObjectPtr instance = Instance();
    // With a Reshaped instance attached the root is looked up as "Reshaped", the name the tests
    // pass to RegisterFieldRename. Without an instance the native class name is used.
    const char* root = instance ? ScriptingClassGetName(ScriptingObjectGetClass(instance)) : GetTypeRecord()->className;
    // If the root is not found, nothing is read and the host keeps its values. EndTransfer is
    // skipped as well, since no node was entered.
    if (transfer.BeginTransfer("Base", root, nullptr, true) == ConvertingReadTransfer::kNotFound)
        return;
    Transfer(transfer);
    transfer.EndTransfer();
}

// Makes a new instance of klass and binds it to this host. The cache pointer is kept, not copied,
// and the transfers prefer its class over the instance's, so a cache must have been made for the
// same class. Null is allowed.
ScriptingObjectPtr ScriptHost::AttachScript(ScriptingClassPtr klass, NovaScriptCache* cache)
{
    m_Cache = cache;
    return BindScriptingObject(ScriptingObjectNew(klass), this);
}

void SetUpScriptFieldTests()
{
    // The registrations are global to the process, while every test's SetUp calls this function,
    // so only the first call does the work.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterAllNativeClasses();
    // Added before the type indices are built, so that the host class is included in them.
    TypeRegistry::RegisterType({&ScriptHost::s_TypeRecord});
    TypeRegistry::BuildRuntimeTypeIndices();
    ConverterRegistry::RegisterBuiltinConverters();
    // The game's assembly and the engine's core module, as the script manager opens them.
    SetLoadedScriptingAssemblies({kGame, kCore});
    InstallScriptingObjectHooks();
    // Engine classes get wrappers of the stand-in of the same name (or of
    // their nearest base's), as the script manager would map them.
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    // Runs after registration, so it finds ScriptHost along with the engine's own classes.
    TypeRegistry::FindAllDerivedClasses(&Object::s_TypeRecord, types);
    for (const TypeRecord* type : types)
        for (const TypeRecord* t = type; t; t = t->base)
            if (ScriptingClassPtr k = ScriptingClassFromName(zaltro::FindImage(kCore), "OrvexEngine", t->className))
            {
                SetScriptClassForNativeType(type, k);
                break;
            }
    // Comes last, when the classes, assemblies, hooks and wrapper classes are all in place.
    InitializeScriptFieldCommandTables();
}
