// The attribute questions the engine asks about script classes.

#include <gtest/gtest.h>

#include "Runtime/Nova/ModuleCallWrappers.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace ApiTests
{
// Direct, one required class: the slots as they are.
class NeedsTransform : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(NeedsTransform)
};
// One level deeper, its own requirement and its base's; the base allows one per object.
class NeedsMore : public NeedsTransform
{
    ZALTRO_DECLARE(NeedsMore)
};
// Carries no attributes of its own, so every answer given for it has to come from its bases.
class Deepest : public NeedsMore
{
    ZALTRO_DECLARE(Deepest)
};
} // namespace ApiTests

using OrvexEngine::DefaultExecutionOrder;
using OrvexEngine::DisallowMultipleComponent;
using OrvexEngine::ExecuteInEditMode;
using OrvexEngine::RequireComponent;

ZALTRO_CLASS_NAMED(ApiTests::NeedsTransform, "ApiTests", "NeedsTransform", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    // One type fills one of the three slots, so the query's array reads Transform, null, null.
    c.Attr<RequireComponent>(OrvexEngine::Transform::StaticClass());
    c.Attr<DisallowMultipleComponent>();
    c.Attr<DefaultExecutionOrder>(int32_t(-20));
}
ZALTRO_CLASS_NAMED(ApiTests::NeedsMore, "ApiTests", "NeedsMore", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<ApiTests::NeedsTransform>();
    // Two types leave one slot free, and the base's Transform takes it: GameObject, Behaviour,
    // Transform, with the class's own requirements ahead of the inherited one.
    c.Attr<RequireComponent>(OrvexEngine::GameObject::StaticClass(), OrvexEngine::Behaviour::StaticClass());
    // Repeats the base's attribute on purpose: Deepest then has two disallowing ancestors, and the
    // query has to choose between them.
    c.Attr<DisallowMultipleComponent>();
    // Set on the middle class only, so that Deepest inherits it while NeedsTransform, higher up,
    // must still answer false.
    c.Attr<ExecuteInEditMode>();
}
ZALTRO_CLASS_NAMED(ApiTests::Deepest, "ApiTests", "Deepest", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<ApiTests::NeedsMore>();
}

namespace
{
using OrvexEngine::AttributeHelperEngine;

// Results are compared by address further down, which works only as long as one class yields the
// same type object each time.
Ref<System::Type> T(zaltro::Class* k)
{
    return System::Type::GetTypeFromClass(k);
}

// Turns an array of types into text that keeps two kinds of nothing apart: a null array becomes
// the single entry "null", an empty slot within an array becomes "-".
std::vector<std::string> Names(Ref<zaltro::Array<Ref<System::Type>>> types)
{
    std::vector<std::string> out;
    if (types.get() == nullptr)
        return {"null"};
    for (int32_t i = 0; i < types->get_Length(); ++i)
        out.push_back((*types)[i].get() ? (*types)[i]->get_Name()->ToUtf8() : "-");
    return out;
}

TEST(AttributeHelper, RequiredComponentsAndTheirOrder)
{
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(T(ApiTests::NeedsTransform::StaticClass()))),
              (std::vector<std::string>{"Transform", "-", "-"}));
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(T(ApiTests::NeedsMore::StaticClass()))),
              (std::vector<std::string>{"GameObject", "Behaviour", "Transform"}));
    // A class with no requirement gets a null array, not an array of three empty slots; a null
    // type gets the same answer.
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(T(OrvexEngine::NovaBehaviour::StaticClass()))),
              std::vector<std::string>{"null"});
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(nullptr)), std::vector<std::string>{"null"});
}

TEST(AttributeHelper, DisallowEditModeAndExecutionOrder)
{
    // The more basic of two disallowing classes.
    EXPECT_EQ(
        AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(T(ApiTests::Deepest::StaticClass())).get(),
        T(ApiTests::NeedsTransform::StaticClass()).get());
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(T(ApiTests::Deepest::StaticClass())));
    // The search goes from a class up to its bases, so an attribute on the derived NeedsMore does
    // not count for its base.
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(T(ApiTests::NeedsTransform::StaticClass())));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(nullptr));
    // The execution order is read with inheritance.
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(T(ApiTests::Deepest::StaticClass())), -20);
    // Without the attribute anywhere in the chain the order is 0, the same value an explicit order
    // of 0 would give.
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(T(OrvexEngine::Transform::StaticClass())), 0);
}

// The engine asks the same questions through its typed calls, with classes.
TEST(AttributeHelper, TheEnginesTypedCallsAnswerForClasses)
{
    // The typed calls return an opaque array pointer. The cast holds only for calls whose elements
    // are types; a null pointer becomes a null reference, which Names prints as "null".
    auto asTypes = [](ScriptingArrayPtr a)
    { return Ref<zaltro::Array<Ref<System::Type>>>(reinterpret_cast<zaltro::Array<Ref<System::Type>>*>(a)); };
    const std::vector<std::string> expected{"GameObject", "Behaviour", "Transform"};
    EXPECT_EQ(Names(asTypes(GetRequiredComponentTypes(ApiTests::NeedsMore::StaticClass()))), expected);
    EXPECT_EQ(Names(asTypes(NovaBehaviour::GetRequiredComponentsOfClass(ApiTests::NeedsMore::StaticClass()))),
              expected);
    // With nothing to report, the typed calls return null for an array or a class and 0 for the
    // order.
    EXPECT_EQ(GetRequiredComponentTypes(nullptr, OrvexEngine::NovaBehaviour::StaticClass()), nullptr);
    EXPECT_EQ(GetDisallowMultipleBase(ApiTests::Deepest::StaticClass()), ApiTests::NeedsTransform::StaticClass());
    EXPECT_EQ(GetDisallowMultipleBase(nullptr, OrvexEngine::Transform::StaticClass()), nullptr);
    EXPECT_EQ(GetDefaultExecutionOrder(ApiTests::Deepest::StaticClass()), -20);
    EXPECT_EQ(GetDefaultExecutionOrder(nullptr, OrvexEngine::Transform::StaticClass()), 0);
}

TEST(ManagedStreams, ZeroResultAddressRaisesBeforeTheStreamIsTouched)
{
    // Here both the stream and the result address are null; the call below has a null stream with
    // a valid address. Each must raise.
    EXPECT_THROW(OrvexEngine::ManagedStreamHelpers::ManagedStreamSeek(0, 0, nullptr, 0), zaltro::ManagedException);
    // No stream has a length of -1, so finding it unchanged afterwards shows that nothing was
    // written before the exception.
    int64_t length = -1;
    EXPECT_THROW(OrvexEngine::ManagedStreamHelpers::ManagedStreamLength(nullptr, reinterpret_cast<intptr_t>(&length)),
                 zaltro::ManagedException);
    EXPECT_EQ(length, -1);
}
} // namespace
