/*
 * Implements and registers the playable value types and the two script classes built on them.
 * Handles compare as plain pairs of address and version, while validity and type queries go to the
 * engine through internal calls that take a handle's address. The two Internal_ methods serve the
 * opposite direction: the engine passes an asset and a native address, the asset's virtual method
 * is asked, and the raw bytes of the answer are copied to that address. Null wrappers and the
 * default duration are read from statics that the class constructors registered below fill in.
 */
#include "animation/Playables.h"

#include "core/objects/GameObject.h"

#include <cstring>
#include <limits>

#include "System/Exception.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/invoke.h"
#include "zaltro/marshal.h"
#include "zaltro/metadata.h"

namespace OrvexEngine::Playables
{
namespace
{
// Gives a view into a boxed T, or null when the reference is null or the object's class is not
// exactly T. Nothing is copied: the pointer leads into the box itself, so it must not outlive the
// object that `other` refers to.
template <class T> const T* UnboxedOrNull(const Ref<System::Object>& other)
{
    System::Object* o = other.get();
    if (o == nullptr || o->klass != T::StaticClass())
        return nullptr;
    // The value's fields start right after the object header, so the header's size is skipped.
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(o) + sizeof(System::Object));
}

// The runtime's hashes: a pointer folds its two halves, an integer is itself.
int32_t PointerHash(intptr_t p)
{
    // Going through unsigned makes the right shift bring in zeros instead of the sign. For
    // 0x0000000500000003 the halves are 3 and 5, and the result is 3 ^ 5 = 6.
    const uint64_t v = static_cast<uint64_t>(p);
    return static_cast<int32_t>(static_cast<uint32_t>(v) ^ static_cast<uint32_t>(v >> 32));
}
} // namespace

// A null reference or a box of another type is simply unequal and raises nothing; && keeps *h from
// being read in those cases.
bool PlayableHandle::Equals(Ref<System::Object> other) const
{
    const PlayableHandle* h = UnboxedOrNull<PlayableHandle>(other);
    return h && CompareVersion(*this, *h);
}

int32_t PlayableHandle::GetHashCode() const
{
    // Uses the same two fields as CompareVersion, so equal handles hash alike. The null handle {0,
    // 10} gives 0 ^ 10 = 10.
    return PointerHash(m_Handle) ^ m_Version;
}

bool PlayableHandle::IsValid() const
{
    // The internal call wants a non-const pointer and this method is const, so the engine gets the
    // address of a local copy.
    PlayableHandle copy = *this;
    return ZALTRO_ICALL("OrvexEngine.Playables.PlayableHandle::INTERNAL_CALL_IsValidInternal",
                        bool (*)(PlayableHandle*))(&copy);
}

Ref<System::Type> PlayableHandle::GetPlayableTypeOf(PlayableHandle handle)
{
    // The parameter was taken by value, so its own address can be passed. The raw object that
    // comes back is cast to System::Type; IsPlayableOfKind treats a null type as no match.
    System::Object* type = ZALTRO_ICALL("OrvexEngine.Playables.PlayableHandle::INTERNAL_CALL_GetPlayableTypeOf",
                                        System::Object * (*)(PlayableHandle*))(&handle);
    return zaltro::Cast<System::Type>(Ref<System::Object>(type));
}

bool PlayableOutputHandle::Equals(Ref<System::Object> other) const
{
    // A boxed PlayableHandle has the same two fields but another class, so it never equals an
    // output handle.
    const PlayableOutputHandle* h = UnboxedOrNull<PlayableOutputHandle>(other);
    return h && CompareVersion(*this, *h);
}

int32_t PlayableOutputHandle::GetHashCode() const
{
    // The null output handle {0, 2147483647} hashes to 2147483647.
    return PointerHash(m_Handle) ^ m_Version;
}

PlayableBinding::Statics PlayableBinding::s_statics;
Playable::Statics Playable::s_statics;
PlayableOutput::Statics PlayableOutput::s_statics;

void PlayableAsset::ctor()
{
    ScriptableObject::ctor();
}

// The base makes nothing and answers with the null wrapper; script assets override this to supply
// a real playable.
Playable PlayableAsset::CreatePlayable(PlayableGraph, Ref<GameObject>)
{
    return Playable::get_Null();
}

// Infinity unless an override gives a finite length.
double PlayableAsset::get_duration()
{
    return PlayableBinding::get_DefaultDuration();
}

void PlayableAsset::Internal_CreatePlayable(Ref<PlayableAsset> asset, PlayableGraph graph, Ref<GameObject> owner,
                                            intptr_t result)
{
    // A destroyed asset counts as none and is not asked.
    const Playable made = Object::Equal(asset, nullptr) ? Playable::get_Null() : asset->CreatePlayable(graph, owner);
    // Only the handle is written, so `result` must point to at least sizeof(PlayableHandle)
    // writable bytes. Copying bytes asks no particular alignment of that address.
    std::memcpy(reinterpret_cast<void*>(result), &made.m_Handle, sizeof(PlayableHandle));
}

void PlayableAsset::Internal_GetPlayableAssetDuration(Ref<PlayableAsset> asset, intptr_t result)
{
    // The asset is asked before anything is written, so an exception leaves the native double as
    // it was.
    const double duration = asset->get_duration(); // null raises the null reference
    std::memcpy(reinterpret_cast<void*>(result), &duration, sizeof(double));
}

Ref<System::Object> PlayableBehaviour::Clone()
{
    // Allocating by `klass`, the object's runtime class, lets a derived behaviour keep its own
    // type and fields although this method is declared on the base.
    System::Object* copy = zaltro::ObjectNew(klass);
    if (copy == nullptr)
        zaltro::Throw<System::OutOfMemoryException>(u"Cannot clone the playable behaviour.");
    const size_t size = size_t(klass->instanceSize);
    // The copy keeps the header that ObjectNew gave it and takes only the bytes after it: with a
    // 16-byte header and an instance size of 40, 24 bytes are copied. The test skips behaviours
    // without fields and keeps the unsigned subtraction from wrapping.
    if (size > sizeof(System::Object))
        std::memcpy(reinterpret_cast<char*>(copy) + sizeof(System::Object),
                    reinterpret_cast<const char*>(this) + sizeof(System::Object), size - sizeof(System::Object));
    return Ref<System::Object>(copy);
}
} // namespace OrvexEngine::Playables

using namespace OrvexEngine::Playables;

ZALTRO_VALUE(OrvexEngine::Playables::PlayableHandle, "OrvexEngine.Playables", "PlayableHandle",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &PlayableHandle::m_Handle).Private();
    c.Field("m_Version", &PlayableHandle::m_Version).Private();
    c.StaticMethod<&PlayableHandle::get_Null>("get_Null");
    c.StaticMethod<&PlayableHandle::CompareVersion>("CompareVersion").Private();
    // Equal and NotEqual take the names that .NET gives the == and != operators.
    c.StaticMethod<&PlayableHandle::Equal>("op_Equality");
    c.StaticMethod<&PlayableHandle::NotEqual>("op_Inequality");
    c.Method<&PlayableHandle::Equals>("Equals");
    c.Method<&PlayableHandle::GetHashCode>("GetHashCode");
    c.Method<&PlayableHandle::IsValid>("IsValid");
    c.StaticMethod<&PlayableHandle::GetPlayableTypeOf>("GetPlayableTypeOf");
}

ZALTRO_VALUE(OrvexEngine::Playables::PlayableOutputHandle, "OrvexEngine.Playables", "PlayableOutputHandle",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &PlayableOutputHandle::m_Handle).Private();
    c.Field("m_Version", &PlayableOutputHandle::m_Version).Private();
    c.StaticMethod<&PlayableOutputHandle::get_Null>("get_Null");
    c.StaticMethod<&PlayableOutputHandle::CompareVersion>("CompareVersion").Private();
    c.StaticMethod<&PlayableOutputHandle::Equal>("op_Equality");
    c.StaticMethod<&PlayableOutputHandle::NotEqual>("op_Inequality");
    c.Method<&PlayableOutputHandle::Equals>("Equals");
    c.Method<&PlayableOutputHandle::GetHashCode>("GetHashCode");
}

ZALTRO_VALUE(OrvexEngine::Playables::Playable, "OrvexEngine.Playables", "Playable", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &Playable::m_Handle).Private();
    c.Statics(&Playable::s_statics);
    // Playable::get_Null reads this stored handle. A zeroed {0, 0} would not do, because the
    // version counts in comparisons and the null handle carries version 10.
    c.Cctor([] { Playable::s_statics.nullHandle = PlayableHandle::get_Null(); });
    c.Ctor<&Playable::ctor>();
    c.Method<&Playable::GetHandle>("GetHandle");
    c.StaticMethod<&Playable::get_Null>("get_Null");
    c.Method<&Playable::Equals>("Equals");
}

ZALTRO_VALUE(OrvexEngine::Playables::PlayableOutput, "OrvexEngine.Playables", "PlayableOutput",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &PlayableOutput::m_Handle).Private();
    c.Statics(&PlayableOutput::s_statics);
    // As for Playable, but the null output handle carries version 2147483647.
    c.Cctor([] { PlayableOutput::s_statics.nullHandle = PlayableOutputHandle::get_Null(); });
    c.Ctor<&PlayableOutput::ctor>();
    c.Method<&PlayableOutput::GetHandle>("GetHandle");
    c.StaticMethod<&PlayableOutput::get_Null>("get_Null");
    c.Method<&PlayableOutput::Equals>("Equals");
}

ZALTRO_VALUE(OrvexEngine::Playables::PlayableGraph, "OrvexEngine.Playables", "PlayableGraph",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    // The graph is an opaque address and version here; Internal_CreatePlayable just passes it on
    // to the asset.
    c.Field("m_Handle", &PlayableGraph::m_Handle).Private();
    c.Field("m_Version", &PlayableGraph::m_Version).Private();
}

// It holds managed references: it never crosses to native code by value.
constexpr char16_t kPlayableBindingRefusal[] = u"Cannot marshal field '<sourceBindingType>k__BackingField' of type "
                                               u"'PlayableBinding': Reference type field marshaling is not supported.";
ZALTRO_VALUE(OrvexEngine::Playables::PlayableBinding, "OrvexEngine.Playables", "PlayableBinding",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_StreamName", &PlayableBinding::m_StreamName).Private();
    c.Field("m_SourceObject", &PlayableBinding::m_SourceObject).Private();
    // This registered name is the one the refusal text above quotes, so the two strings must
    // change together.
    c.Field("<sourceBindingType>k__BackingField", &PlayableBinding::sourceBindingType).Private();
    c.Statics(&PlayableBinding::s_statics);
    c.Cctor(
        []
        {
            // One empty array is shared by every caller of get_None, which therefore allocates
            // nothing.
            PlayableBinding::s_statics.None = zaltro::Array<PlayableBinding>::New(0);
            // An asset that does not override get_duration reports this value to the engine.
            PlayableBinding::s_statics.DefaultDuration = std::numeric_limits<double>::infinity();
        });
    c.Method<&PlayableBinding::get_sourceBindingType>("get_sourceBindingType");
    c.StaticMethod<&PlayableBinding::get_None>("get_None");
    c.StaticMethod<&PlayableBinding::get_DefaultDuration>("get_DefaultDuration");
    c.Marshal(zaltro::RefusedMarshal<kPlayableBindingRefusal>());
}

ZALTRO_CLASS_NAMED(OrvexEngine::Playables::PlayableAsset, "OrvexEngine.Playables", "PlayableAsset",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    c.Base<OrvexEngine::ScriptableObject>();
    c.Ctor<&PlayableAsset::ctor>();
    // Abstract to the runtime, although the C++ method has a body that returns the null playable.
    c.Method<&PlayableAsset::CreatePlayable>("CreatePlayable").Virtual().Abstract();
    c.Method<&PlayableAsset::get_duration>("get_duration").Virtual();
    // Private to scripts, yet called by the engine by name, so the strings here and on the next
    // line must stay as they are.
    c.StaticMethod<&PlayableAsset::Internal_CreatePlayable>("Internal_CreatePlayable").Private();
    c.StaticMethod<&PlayableAsset::Internal_GetPlayableAssetDuration>("Internal_GetPlayableAssetDuration").Private();
}

ZALTRO_CLASS_NAMED(OrvexEngine::Playables::PlayableBehaviour, "OrvexEngine.Playables", "PlayableBehaviour",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Base<System::Object>();
    c.Ctor<&PlayableBehaviour::ctor>();
    c.Method<&PlayableBehaviour::Clone>("Clone");
}
