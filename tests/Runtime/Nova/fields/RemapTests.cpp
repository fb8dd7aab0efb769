// Engine-object references held in script fields, collected and replaced
// through the remap transfer's functor.
#include <map>
#include <utility>

#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"
#include "tests/support/LogCapture.h"

using namespace game;

namespace
{
// Notes every ID it is asked about, with the meta flags in force, in the order of the walk. An ID
// without an entry in replacements maps to itself, so an empty map changes nothing.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        seen.emplace_back(oldID, metaFlags);
        auto it = replacements.find(oldID);
        return it == replacements.end() ? oldID : it->second;
    }
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
    std::map<InstanceID, InstanceID> replacements;
};

class RemapScriptFieldTest : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        a = MakeGameObject();
        b = MakeGameObject();
        c = MakeGameObject();
        // item and itemList are left null here, because what the walk does with null fields is
        // part of what the tests check.
        host = MakeHost<AllFields>();
        AllFields& s = Script();
        s.target = Ref<oe::GameObject>(WrapperOf(a));
        s.targets = MakeArray<Ref<oe::GameObject>>({Ref<oe::GameObject>(WrapperOf(b)), Ref<oe::GameObject>()});
        auto list = zaltro::New<System::Collections::Generic::List<Ref<oe::GameObject>>>();
        list->Add(Ref<oe::GameObject>(WrapperOf(a)));
        s.targetList = list;
        auto second = zaltro::New<Item>();
        second->holder = Ref<oe::GameObject>(WrapperOf(a));
        s.items = MakeArray<Ref<Item>>({second});
        s.slot.owner = Ref<oe::GameObject>(WrapperOf(b));
        Slot element{};
        element.owner = Ref<oe::GameObject>(WrapperOf(a));
        s.slots = MakeArray<Slot>({element});
    }
    AllFields& Script() { return *host->As<AllFields>(); }
    // Runs one walk over the host. The outer flags, if there are any, are pushed before it starts,
    // so they apply to every reference. Log messages are captured and dropped.
    void Remap(RecordingFunctor& functor, bool writeBack, TransferFlags flags = 0, TransferMetaFlags outer = 0)
    {
        LogCapture quiet;
        ReferenceRemapTransfer transfer(flags, functor, writeBack);
        if (outer)
            transfer.PushMetaFlags(outer);
        host->TransferRemap(transfer);
    }

    ::GameObject* a = nullptr;
    ::GameObject* b = nullptr;
    ::GameObject* c = nullptr;
    ScriptHost* host = nullptr;
};
} // namespace

TEST_F(RemapScriptFieldTest, CollectingVisitsEveryReferenceOnceInFieldOrder)
{
    // The second pass walks the same host again with other outer flags, which must show up
    // unchanged beside every ID.
    for (TransferMetaFlags outer : {TransferMetaFlags(0), kStrongReference})
    {
        SCOPED_TRACE(outer);
        RecordingFunctor functor;
        Remap(functor, false, 0, outer);
        const InstanceID A = a->GetInstanceID(), B = b->GetInstanceID();
        // Ten visits in the order AllFields registers its fields. Null references are reported as
        // ID 0 and not skipped; moving a field in the registration changes this list.
        const std::vector<std::pair<InstanceID, TransferMetaFlags>> expected = {
            {0, outer},             // the script reference of the behaviour
            {A, outer},             // target
            {B, outer}, {0, outer}, // targets
            {A, outer},             // targetList
            {0, outer},             // item (null: made by the walk) .holder
            {A, outer},             // items[0].holder
            {B, outer},             // slot.owner
            {A, outer},             // slots[0].owner
            {0, outer},             // self
        };
        EXPECT_EQ(functor.seen, expected);
    }
    // Without write-back the null class field got an instance, the null list stayed null,
    // and only the before-write callbacks ran.
    ASSERT_TRUE(Script().item.get());
    EXPECT_EQ(Script().itemList.get(), nullptr);
    // One call for each pass of the loop above: the first pass made the instance, the second found
    // it in place.
    EXPECT_EQ(Script().item->beforeCalls, 2);
    EXPECT_EQ(Script().item->afterCalls, 0);
}

TEST_F(RemapScriptFieldTest, WriteBackReplacesReferencesEverywhere)
{
    RecordingFunctor functor;
    // Only a is mapped, so fields holding b show that other references are left as they were.
    functor.replacements[a->GetInstanceID()] = c->GetInstanceID();
    Script().targets = Ref<zaltro::Array<Ref<oe::GameObject>>>(); // a null array field
    Remap(functor, true);
    AllFields& s = Script();
    oe::GameObject* C = WrapperOf(c);
    EXPECT_EQ(s.target.get(), C);
    EXPECT_EQ((*s.targetList)[0].get(), C);
    EXPECT_EQ((*s.items)[0]->holder.get(), C);
    EXPECT_EQ((*s.slots)[0].owner.get(), C);
    EXPECT_EQ(s.slot.owner.get(), WrapperOf(b)); // not mapped: unchanged
    ASSERT_TRUE(s.targets.get());                // null array: now an empty one
    EXPECT_EQ(s.targets->get_Length(), 0);
    ASSERT_TRUE(s.itemList.get());
    EXPECT_EQ(s.itemList->Count(), 0);
}

TEST_F(RemapScriptFieldTest, CloningRemapRunsOnlyTheAfterReadCallbacks)
{
    Script().item = zaltro::New<Item>();
    RecordingFunctor functor;
    // With the clone flag only the after-read callback is expected. The test above that collects
    // without it shows the opposite: before-write calls and no after-read ones.
    Remap(functor, true, kTransferClone | kTransferSkipHierarchyReferences);
    EXPECT_EQ(Script().item->beforeCalls, 0);
    EXPECT_EQ(Script().item->afterCalls, 1);
    EXPECT_EQ((*Script().items)[0]->afterCalls, 1);
}

TEST_F(RemapScriptFieldTest, ReferencesToDestroyedObjectsBecomeNull)
{
    Script().target = Ref<oe::GameObject>(WrapperOf(c));
    Object::DestroyObject(c);
    // TearDown destroys everything still in m_Objects, so an object destroyed by hand has to be
    // taken out first.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), c));
    RecordingFunctor functor;
    Remap(functor, false);
    // Entry 0 is the behaviour's script reference, so entry 1 is target.
    EXPECT_EQ(functor.seen[1].first, 0); // the wrapper no longer has an engine object
    EXPECT_EQ(Script().target.get(), nullptr);
}
