/*
 * Answers questions about a script class by walking its base chain and reading attributes, and
 * forwards stream reads, seeks and length queries for a native caller. The walks stop at
 * NovaBehaviour, or at a null base for a class that does not derive from it. The stream helpers
 * check their arguments, do the stream call, then copy the result to a raw address. No state is
 * kept between calls; the class records at the end publish the attributes and helpers under their
 * managed names.
 */
#include "core/objects/AttributeHelpers.h"

#include <cstring>
#include <vector>

#include "System/Exception.h"
#include "core/objects/Component.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
namespace
{
Ref<System::Type> TypeOf(zaltro::Class* k)
{
    // A null class gives an empty reference instead of reaching GetTypeFromClass.
    return k ? System::Type::GetTypeFromClass(k) : Ref<System::Type>();
}

bool IsBehaviourBase(const Ref<System::Type>& type)
{
    // Compares type objects by identity, not by name. An empty type does not match, so the walks
    // below test for null themselves before asking this.
    return type.get() == TypeOf(NovaBehaviour::StaticClass()).get();
}

// The attributes of the class itself, not of its bases.
Ref<zaltro::Array<Ref<System::Object>>> OwnAttributes(const Ref<System::Type>& type, zaltro::Class* attribute)
{
    // The false turns inheritance off. GetRequiredComponents visits each base itself and would
    // otherwise collect an inherited attribute again at every derived class.
    return type->GetCustomAttributes(TypeOf(attribute), false);
}
} // namespace

// The most basic class below the behaviour base that carries the attribute.
Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    // Gathers the chain from derived to base, then searches it backwards. With Boss : Enemy :
    // NovaBehaviour and the attribute on both, the chain is {Boss, Enemy} and Enemy is returned;
    // with it on Boss alone, Boss is.
    std::vector<Ref<System::Type>> chain;
    for (; type.get() && !IsBehaviourBase(type); type = type->get_BaseType())
        chain.push_back(type);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (OwnAttributes(*it, DisallowMultipleComponent::StaticClass())->get_Length() > 0)
            return *it;
    // No class in the chain carries the attribute, or the type was null.
    return nullptr;
}

// The result has three forms: null when no attribute was met, a fixed array of three slots that
// may hold nulls, or a list without nulls. Take Enemy, directly below NovaBehaviour, with one
// attribute (Rigidbody, Collider, null): asked for Enemy, the array is {Rigidbody, Collider,
// null}. If Boss : Enemy adds one with (Animator, null, null), the result for Boss is {Animator,
// Rigidbody, Collider}.
Ref<zaltro::Array<Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> klass)
{
    std::vector<Ref<System::Type>> required;
    // Tells "no attribute at all" from "attributes whose slots were all null": the first returns
    // null, the second an empty array.
    bool started = false;
    for (; klass.get() && !IsBehaviourBase(klass); klass = klass->get_BaseType())
    {
        auto attributes = OwnAttributes(klass, RequireComponent::StaticClass());
        // A derived class without attributes leaves started false, so its base can still take the
        // three-slot path.
        const int32_t count = attributes->get_Length();
        // One attribute on a direct script class: its three slots as they are.
        if (!started && count == 1 && IsBehaviourBase(klass->get_BaseType()))
        {
            auto* only = static_cast<RequireComponent*>((*attributes)[0].get());
            auto slots = zaltro::Array<Ref<System::Type>>::New(3);
            (*slots)[0] = only->m_Type0;
            (*slots)[1] = only->m_Type1;
            (*slots)[2] = only->m_Type2;
            return slots;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            started = true;
            auto* attribute = static_cast<RequireComponent*>((*attributes)[i].get());
            // Types are added derived class first and in slot order. Duplicates stay, so a type
            // required by both a class and its base appears twice.
            for (const Ref<System::Type>& slot : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
                if (slot.get())
                    required.push_back(slot);
        }
    }
    if (!started)
        return nullptr;
    auto result = zaltro::Array<Ref<System::Type>>::New(static_cast<int32_t>(required.size()));
    for (size_t i = 0; i < required.size(); ++i)
        (*result)[static_cast<int32_t>(i)] = required[i];
    return result;
}

bool AttributeHelperEngine::CheckIsEditorScript(Ref<System::Type> klass)
{
    // A mark on any class of the chain is enough, so a derived script takes it over from its base.
    for (; klass.get() && !IsBehaviourBase(klass); klass = klass->get_BaseType())
        if (OwnAttributes(klass, ExecuteInEditMode::StaticClass())->get_Length() > 0)
            return true;
    return false;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(Ref<System::Type> klass)
{
    if (klass.get() == nullptr)
        return 0;
    // Inheritance is on here, so one lookup covers the bases and no walk is needed.
    auto attributes = klass->GetCustomAttributes(TypeOf(DefaultExecutionOrder::StaticClass()), true);
    if (attributes->get_Length() == 0)
        return 0;
    // The lookup was filtered by this attribute class, which is what the unchecked cast relies on.
    // A result of 0 can be a stored order as well as the default.
    return static_cast<DefaultExecutionOrder*>((*attributes)[0].get())->m_Order;
}

namespace
{
void RequireResultAddress(intptr_t address)
{
    // The address is checked before the stream is used, so a call that cannot deliver its result
    // does not move the stream's position first.
    if (address == 0)
        zaltro::Raise(
            zaltro::New<System::ArgumentException>(System::String::FromUtf8("Return value address cannot be 0."),
                                                   System::String::FromUtf8("returnValueAddress")));
}

void RequireReadableSeekableStream(const Ref<System::IO::Stream>& stream)
{
    // The null test must come first, as the two capability tests call through the reference. Both
    // capabilities are demanded for all three operations, even a plain length query.
    if (stream.get() == nullptr)
        zaltro::ThrowArgumentNull("stream");
    if (!stream->get_CanRead())
        zaltro::Throw<System::ArgumentException>(u"Stream is not readable.");
    if (!stream->get_CanSeek())
        zaltro::Throw<System::ArgumentException>(u"Stream is not seekable.");
}
} // namespace

void ManagedStreamHelpers::ManagedStreamRead(Ref<zaltro::Array<uint8_t>> buffer, int32_t offset, int32_t count,
                                             Ref<System::IO::Stream> stream, intptr_t returnValueAddress)
{
    RequireResultAddress(returnValueAddress);
    RequireReadableSeekableStream(stream);
    // A stream may return fewer bytes than count, and 0 at its end, so the caller has to use the
    // written number.
    const int32_t read = stream->Read(buffer, offset, count);
    // Writes four bytes; memcpy puts no alignment demand on the address.
    std::memcpy(reinterpret_cast<void*>(returnValueAddress), &read, sizeof(read));
}

void ManagedStreamHelpers::ManagedStreamSeek(int64_t offset, uint32_t origin, Ref<System::IO::Stream> stream,
                                             intptr_t returnValueAddress)
{
    RequireResultAddress(returnValueAddress);
    RequireReadableSeekableStream(stream);
    // The origin number is handed on unchanged, and the new position is what gets reported.
    const int64_t position = stream->Seek(offset, static_cast<System::IO::SeekOrigin>(origin));
    // Eight bytes here and in ManagedStreamLength, against four in ManagedStreamRead, so the
    // caller's slot must fit the operation.
    std::memcpy(reinterpret_cast<void*>(returnValueAddress), &position, sizeof(position));
}

void ManagedStreamHelpers::ManagedStreamLength(Ref<System::IO::Stream> stream, intptr_t returnValueAddress)
{
    RequireResultAddress(returnValueAddress);
    RequireReadableSeekableStream(stream);
    const int64_t length = stream->get_Length();
    std::memcpy(reinterpret_cast<void*>(returnValueAddress), &length, sizeof(length));
}
} // namespace OrvexEngine

using namespace OrvexEngine;
constexpr const char* kCoreImage = "OrvexEngine.CoreModule.dll";
constexpr uint32_t kSealed = zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed;

ZALTRO_CLASS_NAMED(DisallowMultipleComponent, "OrvexEngine", "DisallowMultipleComponent", kCoreImage, kSealed)
{
    c.Base<System::Attribute>();
}
ZALTRO_CLASS_NAMED(ExecuteInEditMode, "OrvexEngine", "ExecuteInEditMode", kCoreImage, kSealed)
{
    c.Base<System::Attribute>();
}
ZALTRO_CLASS_NAMED(DefaultExecutionOrder, "OrvexEngine", "DefaultExecutionOrder", kCoreImage, kSealed)
{
    c.Base<System::Attribute>();
    // The managed field name follows the C# pattern for an auto-property's backing field and
    // differs from the C++ member's name.
    c.Field("<order>k__BackingField", &DefaultExecutionOrder::m_Order).Private();
}
ZALTRO_CLASS_NAMED(AddComponentMenu, "OrvexEngine", "AddComponentMenu", kCoreImage, kSealed)
{
    c.Base<System::Attribute>();
    c.Field("m_AddComponentMenu", &AddComponentMenu::m_AddComponentMenu).Private();
    c.Field("m_Ordering", &AddComponentMenu::m_Ordering).Private();
}
ZALTRO_CLASS_NAMED(AttributeHelperEngine, "OrvexEngine", "AttributeHelperEngine", kCoreImage, kSealed)
{
    // The strings are the names the engine calls by, so renaming a C++ method must leave them
    // unchanged.
    c.StaticMethod<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion");
    c.StaticMethod<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents");
    c.StaticMethod<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");
    c.StaticMethod<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor");
}
ZALTRO_CLASS_NAMED(ManagedStreamHelpers, "OrvexEngine", "ManagedStreamHelpers", kCoreImage, kSealed)
{
    c.StaticMethod<&ManagedStreamHelpers::ManagedStreamRead>("ManagedStreamRead");
    c.StaticMethod<&ManagedStreamHelpers::ManagedStreamSeek>("ManagedStreamSeek");
    c.StaticMethod<&ManagedStreamHelpers::ManagedStreamLength>("ManagedStreamLength");
}
