/*
 * Declares four sealed attribute classes and two helper classes with static methods. Attribute
 * constructors are ordinary ctor methods that store their arguments in fields, which the helpers
 * read later. The helpers hold no state and work from their arguments alone.
 */
#pragma once
// The component attributes of script classes and the managed helpers that
// the engine calls by name: attribute questions about a script class and the
// reads of a script's stream.

#include <cstdint>

#include "System/Attributes.h"
#include "System/IO/Stream.h"
#include "System/Type.h"
#include "core/objects/MarkerAttributes.h"
#include "zaltro/array.h"

namespace OrvexEngine
{
// Carries no data: its presence on a class is the whole message.
class DisallowMultipleComponent final : public System::Attribute
{
    ZALTRO_DECLARE(DisallowMultipleComponent)
    void ctor() {}
};

class ExecuteInEditMode final : public System::Attribute
{
    ZALTRO_DECLARE(ExecuteInEditMode)
    void ctor() {}
};

class DefaultExecutionOrder final : public System::Attribute
{
    ZALTRO_DECLARE(DefaultExecutionOrder)
    int32_t m_Order;
    // GetDefaultExecutionOrderFor reads m_Order directly, so the value stored here is the one
    // reported.
    void ctor(int32_t order) { m_Order = order; }
    int32_t get_order() const { return m_Order; }
};

class AddComponentMenu final : public System::Attribute
{
    ZALTRO_DECLARE(AddComponentMenu)
    Ref<System::String> m_AddComponentMenu;
    int32_t m_Ordering;
    // Without an explicit order the ordering is 0.
    void ctor(Ref<System::String> menuName) { ctor(menuName, 0); }
    void ctor(Ref<System::String> menuName, int32_t order)
    {
        m_AddComponentMenu = menuName;
        m_Ordering = order;
    }
    // The forms class records use: the attribute is made when first asked for.
    void ctor(const char* menuName) { ctor(System::String::FromUtf8(menuName), 0); }
    // Converts the UTF-8 text to a managed string, then shares the storing overload above.
    void ctor(const char* menuName, int32_t order) { ctor(System::String::FromUtf8(menuName), order); }
};

class AttributeHelperEngine final : public System::Object
{
    ZALTRO_DECLARE(AttributeHelperEngine)
    static Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type);
    // May return null, and may return an array with null entries, so callers must check both.
    static Ref<zaltro::Array<Ref<System::Type>>> GetRequiredComponents(Ref<System::Type> klass);
    static bool CheckIsEditorScript(Ref<System::Type> klass);
    static int32_t GetDefaultExecutionOrderFor(Ref<System::Type> klass);
};

class ManagedStreamHelpers final : public System::Object
{
    ZALTRO_DECLARE(ManagedStreamHelpers)
    static void ManagedStreamRead(Ref<zaltro::Array<uint8_t>> buffer, int32_t offset, int32_t count,
                                  Ref<System::IO::Stream> stream, intptr_t returnValueAddress);
    // The caller owns the memory behind returnValueAddress, which must take an int64_t.
    static void ManagedStreamSeek(int64_t offset, uint32_t origin, Ref<System::IO::Stream> stream,
                                  intptr_t returnValueAddress);
    static void ManagedStreamLength(Ref<System::IO::Stream> stream, intptr_t returnValueAddress);
};
} // namespace OrvexEngine
