// Components found by managed type: engine classes, script classes and their
// subclasses, interfaces; down and up the hierarchy; arrays and lists.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/objects/ComponentSearch.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Collections/Generic/List.h"
#include "System/Exception.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/Runtime/Nova/NovaTestBehaviour.h"
#include "tests/Runtime/Nova/ScriptHostFixture.h"
#include "zaltro/exception.h"

namespace
{
using namespace novatests;
using WrapperList = System::Collections::Generic::List<Ref<OrvexEngine::Object>>;

// root [NovaTestBehaviour, ScriptProbe]
//   child, inactive itself [DerivedProbe]
//     grand, active itself [NovaTestBehaviour]
//   child2 [DerivedProbe]
class ComponentSearch : public testing::Test
{
protected:
    // Builds the tree drawn above the class. The order of the SetParent calls matters: it makes
    // child the first and child2 the second child of root, which fixes the visit order in the
    // expected strings and the index used by GetChild(1).
    void SetUp() override
    {
        // Wrappers of NovaTestBehaviour components take this managed class, through which they
        // also match IMarked. It is set before the objects exist, so no wrapper can be made with
        // another class first.
        SetScriptClassForNativeType(&NovaTestBehaviour::s_TypeRecord, MarkedBehaviourWrapper::StaticClass());
        root = CreateGameObject("root", "Transform", "NovaTestBehaviour", nullptr);
        AddScriptHost(*root, ScriptProbe::StaticClass());
        child = CreateGameObject("child", "Transform", nullptr);
        AddScriptHost(*child, DerivedProbe::StaticClass());
        grand = CreateGameObject("grand", "Transform", "NovaTestBehaviour", nullptr);
        GameObject* child2 = CreateGameObject("child2", "Transform", nullptr);
        AddScriptHost(*child2, DerivedProbe::StaticClass());
        child->GetTransformPtr()->SetParent(root->GetTransformPtr());
        grand->GetTransformPtr()->SetParent(child->GetTransformPtr());
        child2->GetTransformPtr()->SetParent(root->GetTransformPtr());
        // This switches off child alone. The grandchild keeps its own active flag but sits below
        // an inactive parent, which is the difference the includeInactive cases rely on.
        child->SetActive(false);
    }
    // Destroying root takes the objects parented below it along, so child and grand need no calls
    // of their own. The class mapping belongs to the type record and not to the fixture; it is
    // reset so that it does not reach tests that run later.
    void TearDown() override
    {
        DestroyObjectWithChecks(root);
        SetScriptClassForNativeType(&NovaTestBehaviour::s_TypeRecord, nullptr);
    }

    // Gives "object:Class", or "null" for no wrapper. The class name is read from the wrapper, so
    // a native NovaTestBehaviour on root appears as "root:MarkedBehaviourWrapper".
    static std::string Describe(ScriptingObjectPtr wrapper)
    {
        if (wrapper == nullptr)
            return "null";
        // The cast is unchecked: the wrapper must belong to a component that still exists. A
        // wrapper of a game object must not be passed here.
        auto* component = static_cast<Orvex::Component*>(GetCachedPtrFromScriptingWrapper(wrapper));
        return std::string(component->GetGameObject().GetName()) + ":" +
               ScriptingClassGetName(ScriptingObjectGetClass(wrapper));
    }
    // Joins the descriptions with single spaces, in array order. The caller supplies the count,
    // which must not exceed the length of the array.
    static std::string DescribeAll(ScriptingArrayPtr array, int64_t count)
    {
        std::string out;
        for (int64_t i = 0; i < count; ++i)
            out += (i ? " " : "") + Describe(*ScriptingArrayRefAddress(array, static_cast<size_t>(i)));
        return out;
    }

public:
    // These are public because the test table stores pointers to members such as
    // &ComponentSearch::root. The test bodies are derived classes, and C++ does not let a derived
    // class form such a pointer through the base name when the member is protected.
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    GameObject* grand = nullptr;
};

TEST_F(ComponentSearch, MatchesByKindInVisitOrder)
{
    struct Case
    {
        zaltro::Class* type;
        // Names the starting object by member, since SetUp creates different objects for each
        // test. It is resolved on the running fixture with this->*c.from.
        GameObject* ComponentSearch::*from;
        bool recursive, upward, includeInactive;
        std::string expected;
    };
    const Case cases[] = {
        // A script class matches its own and derived scripts only.
        {ScriptProbe::StaticClass(), &ComponentSearch::root, false, false, false, "root:ScriptProbe"},
        {ScriptProbe::StaticClass(), &ComponentSearch::root, true, false, false,
         "root:ScriptProbe child2:DerivedProbe"},
        {ScriptProbe::StaticClass(), &ComponentSearch::root, true, false, true,
         "root:ScriptProbe child:DerivedProbe child2:DerivedProbe"},
        {DerivedProbe::StaticClass(), &ComponentSearch::root, true, false, true,
         "child:DerivedProbe child2:DerivedProbe"},
        // An engine class by its managed class.
        {MarkedBehaviourWrapper::StaticClass(), &ComponentSearch::root, true, false, true,
         "root:MarkedBehaviourWrapper grand:MarkedBehaviourWrapper"},
        // An interface matches scripts and engine components implementing it.
        {IMarked::StaticClass(), &ComponentSearch::root, true, false, true,
         "root:MarkedBehaviourWrapper child:DerivedProbe grand:MarkedBehaviourWrapper child2:DerivedProbe"},
        // Without inactive objects a subtree under an inactive child is skipped.
        {IMarked::StaticClass(), &ComponentSearch::root, true, false, false,
         "root:MarkedBehaviourWrapper child2:DerivedProbe"},
        // Upward: inactive objects are passed over, their parents still visited.
        {ScriptProbe::StaticClass(), &ComponentSearch::grand, true, true, false, "root:ScriptProbe"},
        {ScriptProbe::StaticClass(), &ComponentSearch::grand, true, true, true, "child:DerivedProbe root:ScriptProbe"},
        // Not recursive: the object alone, whatever its state.
        {DerivedProbe::StaticClass(), &ComponentSearch::child, false, false, false, "child:DerivedProbe"},
    };
    for (const Case& c : cases)
    {
        // The fields are filled by position. After the object, the type and the result list come
        // recursion, single result, inactive objects and upward search, so swapping two of the
        // numbers would compile and ask a different question.
        ComponentQuery all{this->*c.from,
                           ScriptingClassGetTypeObject(c.type),
                           nullptr,
                           c.recursive,
                           0,
                           c.includeInactive,
                           c.upward ? 1 : 0,
                           1};
        // With no result list and no single result requested, the returned object is the array of
        // matches, hence the cast.
        auto* array = reinterpret_cast<ScriptingArrayPtr>(FindComponentsOfType(all));
        EXPECT_EQ(DescribeAll(array, ScriptingArrayGetLength(array)), c.expected) << c.expected;

        // The same search limited to one result must return the first match in visit order. For
        // "root:ScriptProbe child2:DerivedProbe" that is "root:ScriptProbe".
        ComponentQuery single = all;
        single.singleResult = 1;
        // With one expected match there is no space, find returns npos, and substr then yields the
        // whole string.
        const std::string first = c.expected.substr(0, c.expected.find(' '));
        EXPECT_EQ(Describe(FindComponentsOfType(single)), first.empty() ? "null" : first) << c.expected;
    }

    // No match gives an empty array of the component class, or null.
    ComponentQuery none{grand, ScriptingClassGetTypeObject(ScriptProbe::StaticClass()), nullptr, 0, 0, 1, 0, 0};
    // The object grand carries no script, and the query does not recurse, so nothing matches
    // ScriptProbe.
    auto* empty = reinterpret_cast<ScriptingArrayPtr>(FindComponentsOfType(none));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ScriptingArrayGetLength(empty), 0);
    none.singleResult = 1;
    // The two forms report no match differently: a caller asking for an array gets one of length
    // zero, while a caller asking for a single component must handle null.
    EXPECT_EQ(FindComponentsOfType(none), nullptr);
}

TEST_F(ComponentSearch, FillsAListReusingItsItemsWhenLargeEnough)
{
    // Four components implement the interface under root.
    struct Case
    {
        // Length of the item array the list starts with. The four matches need four slots.
        int32_t capacity;
        int64_t itemsAfter;
        // Whether the list must still hold the very same item array after the search, and not just
        // one of equal length.
        bool sameItems;
    };
    // Capacities 6 and 4 have room for the four results and keep their array. Capacities 1 and 0
    // do not, and get a new one of exactly 4 slots.
    const Case cases[] = {{6, 6, true}, {4, 4, true}, {1, 4, false}, {0, 4, false}};
    for (const Case& c : cases)
    {
        Ref<WrapperList> list = zaltro::New<WrapperList>(c.capacity);
        // Leaves an old reference in the last slot. With capacity 6 that is slot 5, beyond the
        // four results, so the search has to clear it; with capacity 0 there is no slot to write
        // to.
        if (c.capacity > 0)
            (*list->_items)[c.capacity - 1] =
                Ref<OrvexEngine::Object>(static_cast<OrvexEngine::Object*>(GetOrCreateScriptingWrapper(root)));
        // A known starting value shows that a fill raises the version by one in total, 7 to 8, and
        // not once per item. Enumerators of a generic list use the version to notice changes.
        list->_version = 7;
        auto* before = list->_items.get();
        ComponentQuery query{root, ScriptingClassGetTypeObject(IMarked::StaticClass()), list.get(), 1, 0, 1, 0, 1};
        // When a result list is given, the matches go into it and the return value is null.
        EXPECT_EQ(FindComponentsOfType(query), nullptr);
        EXPECT_EQ(list->_size, 4) << c.capacity;
        EXPECT_EQ(list->_version, 8) << c.capacity;
        EXPECT_EQ(list->_items->get_Length(), c.itemsAfter) << c.capacity;
        EXPECT_EQ(list->_items.get() == before, c.sameItems) << c.capacity;
        EXPECT_EQ(Describe((*list->_items)[3].get()), "child2:DerivedProbe") << c.capacity;
        // This loop has work only for capacity 6, where it looks at slots 4 and 5. A leftover
        // reference there would keep an object reachable through a list that no longer counts it.
        for (int64_t i = 4; i < list->_items->get_Length(); ++i)
            EXPECT_EQ((*list->_items)[i].get(), nullptr) << i;
    }
}

TEST_F(ComponentSearch, ManyResultsKeepTheirOrderAndEachResultListIsCheckedForItsClass)
{
    // Twenty children of child2, every other one marked: the search finds more
    // results than a game object usually holds.
    GameObject* many = root->GetTransformPtr()->GetChild(1).GetGameObjectPtr();
    std::string expected = "child2:DerivedProbe";
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "n" + std::to_string(i);
        GameObject* n = CreateGameObject(name.c_str(), "Transform", i % 2 ? "NovaTestBehaviour" : nullptr, nullptr);
        AddScriptHost(*n, DerivedProbe::StaticClass());
        n->GetTransformPtr()->SetParent(many->GetTransformPtr());
        // An odd child has two matches and lists the engine component first, because it was there
        // before the script host was added. The string grows as "n0:DerivedProbe
        // n1:MarkedBehaviourWrapper n1:DerivedProbe".
        expected += " " + name + ":" + (i % 2 ? "MarkedBehaviourWrapper " + name + ":DerivedProbe" : "DerivedProbe");
    }
    ComponentQuery all{many, ScriptingClassGetTypeObject(IMarked::StaticClass()), nullptr, 1, 0, 1, 0, 1};
    auto* array = reinterpret_cast<ScriptingArrayPtr>(FindComponentsOfType(all));
    // One match on child2, one on each of the ten even children and two on each of the ten odd
    // ones: 1 + 10 + 20 = 31. The assertion stops the test before DescribeAll would read past a
    // shorter array.
    ASSERT_EQ(ScriptingArrayGetLength(array), 31);
    EXPECT_EQ(DescribeAll(array, 31), expected);

    // Lists of two classes in turn, with something that is no list between
    // them: each is filled or refused for what it is.
    using ProbeList = System::Collections::Generic::List<Ref<ScriptProbe>>;
    // The second round meets the same classes again after the others have been seen, so a result
    // remembered for one list class must not be applied to the next object.
    for (int round = 0; round < 2; ++round)
    {
        Ref<WrapperList> wrappers = zaltro::New<WrapperList>();
        ComponentQuery intoWrappers = all;
        intoWrappers.resultList = wrappers.get();
        FindComponentsOfType(intoWrappers);
        EXPECT_EQ(wrappers->_size, 31) << round;
        // Slot 30 is the last of the 31. Child n19 is odd, so its script follows its engine
        // component.
        EXPECT_EQ(Describe((*wrappers->_items)[30].get()), "n19:DerivedProbe") << round;

        // Stays empty when nothing is raised, which makes the comparison after the handler fail.
        std::string raised;
        try
        {
            ComponentQuery intoString = all;
            // A string is a valid managed object but not a generic list. The cast changes just the
            // static type, so the search has to find this out from the object's class.
            intoString.resultList = reinterpret_cast<ScriptingObjectPtr>(System::String::FromUtf8("no list").get());
            FindComponentsOfType(intoString);
        }
        catch (const zaltro::ManagedException& e)
        {
            auto* ex = e.As<System::Exception>().get();
            raised = std::string(ScriptingClassGetName(ex->klass)) + ": " + ex->get_Message()->ToUtf8();
        }
        EXPECT_EQ(raised, "ArgumentException: The result list is not a generic list.") << round;

        Ref<ProbeList> probes = zaltro::New<ProbeList>();
        // Starts at root without recursion, so the two DerivedProbe scripts further down are left
        // out and one result remains.
        ComponentQuery intoProbes{
            root, ScriptingClassGetTypeObject(ScriptProbe::StaticClass()), probes.get(), 0, 0, 1, 0, 1};
        FindComponentsOfType(intoProbes);
        EXPECT_EQ(probes->_size, 1) << round;
        EXPECT_EQ(Describe(reinterpret_cast<ScriptingObjectPtr>((*probes->_items)[0].get())), "root:ScriptProbe")
            << round;
    }
}

TEST_F(ComponentSearch, FastPathAndANullType)
{
    EXPECT_EQ(
        Describe(FindComponentOfTypeFast(root, ScriptingClassGetTypeObject(MarkedBehaviourWrapper::StaticClass()))),
        "root:MarkedBehaviourWrapper");
    EXPECT_EQ(Describe(FindComponentOfTypeFast(root, ScriptingClassGetTypeObject(ScriptProbe::StaticClass()))),
              "root:ScriptProbe");
    // The fast search looks at the given object alone. The parent of grand carries a DerivedProbe
    // and root a ScriptProbe, yet neither is returned.
    EXPECT_EQ(FindComponentOfTypeFast(grand, ScriptingClassGetTypeObject(ScriptProbe::StaticClass())), nullptr);

    std::string raised;
    try
    {
        // A missing type is an error by the caller and raises an exception, unlike a type without
        // matches, which gives an empty result.
        ComponentQuery query{root, nullptr, nullptr, 1, 0, 1, 0, 1};
        FindComponentsOfType(query);
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        raised = std::string(ScriptingClassGetName(ex->klass)) + ": " + ex->get_Message()->ToUtf8();
    }
    EXPECT_EQ(raised, "ArgumentException: Type cannot be null.");
}
} // namespace
