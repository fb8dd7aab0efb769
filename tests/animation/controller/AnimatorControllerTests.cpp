/*
 * Builds small controllers from plain descriptions, writes them to bytes and reads them back,
 * directly or through a type tree, to check that state machines survive, that damaged indices are
 * refused and that older stored forms are upgraded. Most of these tests start from one shared
 * description, alter it if needed and turn it into constant data in the controller's own
 * allocator. The remaining tests cover awakening, which merges the listed clips into one binding
 * set and links them to the controller, the declared change messages, and the table of well-known
 * name ids.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/controller/ConstantIdTable.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/controller/ControllerTransfers.h"
#include "engine/core/hash/Crc32.h"
#include "engine/objects/MessageDispatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

using namespace controllerdesc;

namespace
{
// Two states (Idle, Walk) on the base layer, a second layer sharing nothing,
// a nested entry selector, and a transition on a trigger.
Controller TwoStateController()
{
    Controller desc;
    // The third field is the float default and the fourth the int default, so count needs a 0 in
    // the float's place to reach its 3.
    desc.parameters = {{"speed", kValueFloat, 0.5f}, {"jump", kValueTrigger}, {"count", kValueInt, 0, 3}};
    StateMachine sm;
    State idle;
    idle.name = "Idle";
    idle.tree = {BlendNode{}};
    idle.tree[0].clip = 0;
    Transition toWalk;
    toWalk.destination = 1;
    toWalk.conditions = {{kConditionGreater, "speed", 0.1f}};
    idle.transitions.push_back(toWalk);
    State walk;
    walk.name = "Walk";
    walk.tree = {BlendNode{}};
    walk.tree[0].clip = 1;
    sm.states = {idle, walk};
    Transition any;
    // The destination names selector 0 and not state 0. That selector leads on to state 1 without
    // a condition, so the jump trigger ends in Walk.
    any.destination = kSelectorStateEncoding + 0;
    any.conditions = {{kConditionIf, "jump"}};
    sm.anyState.push_back(any);
    Selector entry;
    entry.name = "Entry";
    entry.transitions = {{1, {}}};
    sm.selectors.push_back(entry);
    desc.stateMachines.push_back(sm);
    desc.layers.push_back(Layer{"Base", 0, 1, 0});
    return desc;
}

ObjectPtr<AnimatorController> MakeController(const Controller& desc)
{
    auto controller = MakeObject<AnimatorController>();
    std::vector<std::pair<uint32_t, std::string>> names;
    // The data is built with the controller's own allocator, because the controller takes it over
    // on the next line.
    ControllerConstant* c = BuildControllerConstant(desc, controller->GetAllocator(), &names);
    controller->SetControllerConstant(c, 4096);
    // The constant data refers to names by hash, so the strings are registered separately for
    // GetNameForHash to find them.
    for (auto& [id, name] : names)
        controller->AddName(id, name.c_str());
    // Two empty clip references are enough to put the leaf indices 0 and 1 in range when the data
    // is read; the damaged index 9 used further down stays outside.
    controller->m_AnimationClips.resize(2);
    return controller;
}

TEST(AnimatorControllerTest, WriteThenReadKeepsTheStateMachines)
{
    auto controller = MakeController(TwoStateController());
    controller->m_MultiThreadedStateMachine = false;
    std::vector<uint8_t> bytes = WriteObject(*controller);
    auto back = MakeObject<AnimatorController>();
    LogCapture log;
    // The read must consume exactly what was written. A field read too short or too long would
    // shift the ones after it.
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    EXPECT_TRUE(log.messages.empty()) << log.Take();
    const ControllerConstant* c = back->GetControllerConstant(true);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->m_StateMachineArray.count, 1u);
    const StateMachineConstant& sm = *c->m_StateMachineArray[0];
    ASSERT_EQ(sm.m_StateConstantArray.count, 2u);
    EXPECT_EQ(sm.m_StateConstantArray[1]->m_NameID, AnimatorNameID("Walk"));
    const TransitionConstant& t = *sm.m_StateConstantArray[0]->m_TransitionConstantArray[0];
    EXPECT_EQ(t.m_DestinationState, 1u);
    EXPECT_EQ(t.m_ConditionConstantArray[0]->m_ConditionMode, uint32_t(kConditionGreater));
    EXPECT_FLOAT_EQ(t.m_ConditionConstantArray[0]->m_EventThreshold, 0.1f);
    EXPECT_EQ(sm.m_AnyStateTransitionConstantArray[0]->m_DestinationState, kSelectorStateEncoding);
    EXPECT_EQ(c->m_Values->m_ValueArray.count, 3u);
    // Defaults are stored by kind, so count, the third parameter, is integer 0, and speed is float
    // 0.
    EXPECT_EQ(c->m_DefaultValues->m_IntValues[0], 3);
    EXPECT_FLOAT_EQ(c->m_DefaultValues->m_FloatValues[0], 0.5f);
    EXPECT_EQ(back->GetNameForHash(AnimatorNameID("Idle")), "Idle");
    // An unknown hash gives an empty string, so the result can be compared without a null check.
    EXPECT_EQ(back->GetNameForHash(12345), "");
    EXPECT_FALSE(back->GetMultiThreadedFlag());
    // Writing the copy again must give the same bytes, which covers the fields that the checks
    // above do not name.
    EXPECT_EQ(WriteObject(*back), bytes);
}

TEST(AnimatorControllerTest, AControllerWithoutDataReadsBackEmpty)
{
    auto controller = MakeObject<AnimatorController>();
    std::vector<uint8_t> bytes = WriteObject(*controller);
    auto back = MakeObject<AnimatorController>();
    ReadObject(*back, bytes);
    const ControllerConstant* c = back->GetControllerConstant(true);
    // Having no data is different from having damaged data: this reads back as a constant with
    // empty arrays, while refused data gives a null pointer.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_LayerArray.count, 0u);
    EXPECT_EQ(c->m_StateMachineArray.count, 0u);
    ASSERT_NE(c->m_Values.Get(), nullptr);
    EXPECT_EQ(c->m_Values->m_ValueArray.count, 0u);
    ASSERT_NE(c->m_DefaultValues.Get(), nullptr);
}

TEST(AnimatorControllerTest, TheFirstNameOfAHashStays)
{
    auto controller = MakeObject<AnimatorController>();
    controller->AddName(7, "first");
    // A hash that is already present keeps its name, so this call has no effect. The next one adds
    // a smaller hash after a larger one, so names may arrive in any order.
    controller->AddName(7, "second");
    controller->AddName(3, "three");
    EXPECT_EQ(controller->GetNameForHash(7), "first");
    EXPECT_EQ(controller->GetNameForHash(3), "three");
}

TEST(AnimatorControllerTest, TheTypeTreeNamesTheStoredFields)
{
    auto controller = MakeObject<AnimatorController>();
    TypeTree tree = BuildTree(*controller);
    std::vector<std::string> top;
    for (TypeTreeIterator it = tree.Root().FirstChild(); it; it = it.NextSibling())
        top.push_back(it.Name());
    // The order matters as well as the names, since the fields are stored one after another in
    // this sequence.
    EXPECT_EQ(top, (std::vector<std::string>{"m_Name", "m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips",
                                             "m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviours",
                                             "m_MultiThreadedStateMachine"}));
    EXPECT_EQ(tree.Root().GetNode().version, 5);
    const std::string text = DescribeTree(tree);
    EXPECT_NE(text.find("m_TOS map"), std::string::npos);
    EXPECT_NE(text.find("m_StateConstantArray vector"), std::string::npos);
    EXPECT_NE(text.find("data OffsetPtr"), std::string::npos);
}

TEST(AnimatorControllerTest, ConvertingReadOfTheCurrentForm)
{
    auto controller = MakeController(TwoStateController());
    TypeTree tree = BuildTree(*controller);
    std::vector<uint8_t> bytes = WriteObject(*controller);
    auto back = MakeObject<AnimatorController>();
    // Reads the bytes as the given tree describes them. With a tree of the current form the
    // outcome must match that of a plain read.
    ConvertRead(*back, tree, bytes);
    const ControllerConstant* c = back->GetControllerConstant(true);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->m_StateMachineArray.count, 1u);
    EXPECT_EQ(c->m_StateMachineArray[0]->m_StateConstantArray.count, 2u);
    EXPECT_EQ(c->m_StateMachineArray[0]->m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination,
              1u);
}

// Each case alters the description before it is built, so the bad index passes through building
// and writing and has to be caught by the read. A lambda without captures converts to the function
// pointer.
struct DamageCase
{
    const char* name;
    void (*damage)(Controller&);
};

TEST(AnimatorControllerTest, StoredDataThatPointsOutsideItsArraysIsRefused)
{
    const DamageCase cases[] = {
        {"destination", [](Controller& d) { d.stateMachines[0].states[0].transitions[0].destination = 7; }},
        {"default state", [](Controller& d) { d.stateMachines[0].defaultState = 2; }},
        // Below 30000 a destination is a state index, however large.
        {"destination 29999", [](Controller& d) { d.stateMachines[0].states[0].transitions[0].destination = 29999; }},
        // From 30000 up it names a selector: 30002 is the third, of which there is one.
        {"destination 30002",
         [](Controller& d) { d.stateMachines[0].states[0].transitions[0].destination = kSelectorStateEncoding + 2; }},
        {"clip", [](Controller& d) { d.stateMachines[0].states[1].tree[0].clip = 9; }},
        {"layer", [](Controller& d) { d.layers[0].stateMachine = 4; }},
        {"selector loop",
         [](Controller& d)
         {
             // The new selector has index 1 and leads to selector 0, which is then pointed back at
             // 1. Both destinations are in range, so a range check alone would accept them, yet
             // following them would go round without reaching a state.
             Selector exit;
             exit.name = "Exit";
             exit.transitions = {{kSelectorStateEncoding + 0, {}}};
             d.stateMachines[0].selectors.push_back(exit);
             d.stateMachines[0].selectors[0].transitions = {{kSelectorStateEncoding + 1, {}}};
         }},
        {"child before parent",
         [](Controller& d)
         {
             // The only node names itself, index 0, as its child. The index is in range, but a
             // child has to come after its parent, so that a walk down the tree moves forward and
             // ends.
             BlendNode root;
             root.type = kBlendTree1D;
             root.parameterX = "speed";
             root.children = {0};
             root.thresholds = {0};
             d.stateMachines[0].states[0].tree = {root};
         }},
    };
    for (const DamageCase& c : cases)
    {
        Controller desc = TwoStateController();
        c.damage(desc);
        auto controller = MakeController(desc);
        // The name is part of the expected message, which tells a user which asset is damaged.
        controller->SetName("hero");
        std::vector<uint8_t> bytes = WriteObject(*controller);
        auto back = MakeObject<AnimatorController>();
        LogCapture log;
        ReadObject(*back, bytes);
        EXPECT_EQ(back->GetControllerConstant(true), nullptr) << c.name;
        // Exactly one message is wanted for each refused controller, even if a check could fail in
        // more than one place.
        ASSERT_EQ(log.messages.size(), 1u) << c.name;
        EXPECT_NE(log.messages[0].find("Animator controller 'hero' has damaged state machine data"), std::string::npos)
            << log.messages[0];
    }
}
// Older stored state data: up to version 2 the leaves held clip ids, which a
// leaf-info list turns into clip-list indices (offset plus position, the last
// match winning); version 1 had no cycle offset, so it reads as 0.
TEST(AnimatorControllerTest, OlderStoredStateDataIsUpgraded)
{
    // Each row gives the leaf-info lists, the leaf's id and the expected index. In the first, 77
    // sits at position 1 with offset 4, giving 5. In the second, the first list would give 0 + 0,
    // but the later match gives 1 + 8 = 9. In the third no list holds 77, so the id stays as it
    // is.
    const struct
    {
        std::vector<std::pair<std::vector<uint32_t>, uint32_t>> infos;
        uint32_t clip, want;
    } rows[] = {
        {{{{10, 77}, 4}}, 77, 5},
        {{{{77}, 0}, {{3, 77}, 8}}, 77, 9},
        {{{{10, 11}, 4}}, 77, 77},
    };
    for (const auto& row : rows)
    {
        Controller desc = TwoStateController();
        desc.stateMachines[0].states[0].tree[0].clip = row.clip;
        auto controller = MakeObject<AnimatorController>();
        ControllerConstant* c = BuildControllerConstant(desc, controller->GetAllocator(), nullptr);
        StateConstant& idle = *c->m_StateMachineArray[0]->m_StateConstantArray[0];
        dynamic_array<LeafInfoConstant> infos(kMemTempAlloc);
        for (const auto& [ids, offset] : row.infos)
        {
            LeafInfoConstant& info = infos.emplace_back();
            for (uint32_t id : ids)
                info.m_IDArray.push_back(id);
            info.m_IndexOffset = offset;
        }
        // Changes the built constant in place, so the leaf can be checked through the same pointer
        // before the controller takes the data over.
        UpgradeLeafClipIDs(idle, infos);
        EXPECT_EQ(idle.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, row.want) << row.infos.size();
        controller->SetControllerConstant(c, 4096);
    }

    for (uint16_t version : {1, 2, 3})
    {
        Controller desc = TwoStateController();
        desc.stateMachines[0].states[0].cycleOffset = 0.25f;
        auto controller = MakeController(desc);
        TypeTree tree = BuildTree(*controller);
        // Only the version number in the tree is changed; the bytes keep the current layout and
        // still hold 0.25. Version 1 must therefore read 0 because of its number alone, while 2
        // and 3 keep the stored value.
        for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
            if (strcmp(TypeTreeIterator(&tree, i).Type(), "StateConstant") == 0)
                tree.GetNode(i).version = version;
        const std::vector<uint8_t> bytes = WriteObject(*controller);
        auto back = MakeObject<AnimatorController>();
        ConvertRead(*back, tree, bytes);
        const ControllerConstant* read = back->GetControllerConstant(true);
        ASSERT_NE(read, nullptr) << version;
        EXPECT_EQ(read->m_StateMachineArray[0]->m_StateConstantArray[0]->m_CycleOffset, version == 1 ? 0.0f : 0.25f)
            << version;
    }
}
} // namespace

// The well-known value names by index, each with the CRC-32 of its name
// (reflected 0xEDB88320, worked out bit by bit here): the first, the gravity
// weight the clip builder looks up, a dotted foot weight and the last; the
// table is the same one on every call.
// The controller's and the avatar's change messages are in the message
// registry from start-up, without a parameter.
TEST(AnimatorControllerTest, TheChangeMessagesAreDeclared)
{
    for (const char* name : {"OnDidModifyAnimatorController", "OnDidModifyOverrideClip", "OnDidModifyAvatar"})
    {
        const MessageDescriptor* found = nullptr;
        // Goes through the ids one by one and compares names, passing over an id for which no
        // descriptor is returned.
        for (int32_t id = 0; id < MessageDescriptor::GetMessageCount(); ++id)
            if (const MessageDescriptor* m = MessageDescriptor::GetMessage(id))
                if (std::strcmp(m->name, name) == 0)
                    found = m;
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->options, 0) << name;
        EXPECT_EQ(found->parameterType, nullptr) << name;
    }
}

// A clip moving one path's position from the origin along x over a second.
struct ClipDeleter
{
    // Engine objects have to be released through DestroyObject and not by plain delete, so the
    // unique_ptr needs this deleter.
    void operator()(AnimationClip* clip) const { Object::DestroyObject(clip); }
};
using ClipPtr = std::unique_ptr<AnimationClip, ClipDeleter>;

ClipPtr MovingClip(const char* path)
{
    ClipPtr clip(CreateObjectFromCode<AnimationClip>());
    Vector3Curve c;
    c.path = path;
    KeyframeTpl<Vector3f> k0, k1;
    k0.time = 0;
    k0.value = Vector3f(0, 0, 0);
    k1.time = 1;
    k1.value = Vector3f(1, 0, 0);
    c.curve.GetKeysForEditing().push_back(k0);
    c.curve.GetKeysForEditing().push_back(k1);
    clip->m_PositionCurves.push_back(c);
    // Compiles the curves the clip holds at this moment, so the position curve has to be added
    // first.
    clip->BuildMuscleClipFromCurves(false);
    return clip;
}

TEST(AnimatorControllerTest, AwakeningBuildsOneBindingSetOverAllClipsAndKeepsMissingOnesInPlace)
{
    auto arm = MovingClip("Arm");
    auto leg = MovingClip("Leg");
    auto controller = MakeController(TwoStateController());
    // Drops the two empty references from MakeController, so that the list is exactly Arm, a
    // missing clip and Leg.
    controller->m_AnimationClips.clear();
    controller->m_AnimationClips.push_back(PPtr<AnimationClip>(arm.get()));
    controller->m_AnimationClips.push_back(PPtr<AnimationClip>()); // a clip that does not resolve
    controller->m_AnimationClips.push_back(PPtr<AnimationClip>(leg.get()));
    // Filling the clip list builds nothing by itself; the set appears with AwakeAfterLoad.
    EXPECT_EQ(controller->GetClipBindingSet(), nullptr);

    controller->AwakeAfterLoad(kAwakeDefault);
    const ClipBindingSet* set = controller->GetClipBindingSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->transformBindingCount, 2);
    const uint32_t paths[] = {set->transformBindings[0].path, set->transformBindings[1].path};
    // The bindings may come in either order, so both are accepted. Each path is stored as the
    // CRC-32 of its three characters.
    EXPECT_TRUE((paths[0] == ComputeCrc32("Arm", 3) && paths[1] == ComputeCrc32("Leg", 3)) ||
                (paths[0] == ComputeCrc32("Leg", 3) && paths[1] == ComputeCrc32("Arm", 3)));
    ASSERT_NE(set->maps, nullptr);
    // The missing clip still takes up a map, so Leg keeps index 2. Closing the gap would make clip
    // indices stored elsewhere, such as those in blend tree leaves, point at the wrong map.
    ASSERT_EQ(set->maps->clipCount, 3u);
    // Two clips linked, the missing one skipped.
    EXPECT_EQ(controller->GetClipLinks().Size(), 2);

    // A second awakening changes nothing.
    controller->AwakeAfterLoad(kAwakeDefault);
    // The same pointer means the set was not rebuilt, and the unchanged link count means the clips
    // were not linked a second time.
    EXPECT_EQ(controller->GetClipBindingSet(), set);
    EXPECT_EQ(controller->GetClipLinks().Size(), 2);

    // Set to false first, so the true expected after the cleanup can only come from the cleanup
    // restoring it.
    controller->m_MultiThreadedStateMachine = false;
    controller->CleanupBeforeDestroy();
    EXPECT_EQ(controller->GetClipBindingSet(), nullptr);
    EXPECT_EQ(controller->GetControllerConstant(true), nullptr);
    EXPECT_TRUE(controller->m_MultiThreadedStateMachine);
}

TEST(AnimatorControllerTest, AwakeningWithoutConstantDataBuildsAndLinksNothing)
{
    auto arm = MovingClip("Arm");
    // Made without MakeController, so it has no constant data. The clip in its list is valid,
    // which leaves the missing data as the reason nothing is built or linked.
    auto controller = MakeObject<AnimatorController>();
    controller->m_AnimationClips.push_back(PPtr<AnimationClip>(arm.get()));
    controller->AwakeAfterLoad(kAwakeDefault);
    EXPECT_EQ(controller->GetClipBindingSet(), nullptr);
    EXPECT_EQ(controller->GetClipLinks().Size(), 0);
}

TEST(ConstantIdTable, WellKnownNamesHaveTheirIdsByIndex)
{
    auto crc = [](const char* text)
    {
        uint32_t c = 0xFFFFFFFFu;
        for (const char* p = text; *p; ++p)
        {
            // The cast keeps a character above 127 from being sign-extended, which would disturb
            // the upper bits of the checksum.
            c ^= uint8_t(*p);
            // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial
            // is applied only when a 1 is shifted out.
            for (int i = 0; i < 8; ++i)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        // The final inversion belongs to standard CRC-32, like the all-ones start value.
        return ~c;
    };
    const struct
    {
        int index;
        const char* name;
    } rows[] = {{0, "T"}, {12, "Result"}, {43, "GravityWeight"}, {67, "LeftFoot.WeightT"}, {102, "DynamicCurve"}};
    const ConstantIdEntry* table = GetConstantIdTable();
    for (const auto& row : rows)
    {
        EXPECT_STREQ(table[row.index].name, row.name);
        EXPECT_EQ(table[row.index].id, crc(row.name)) << row.name;
        EXPECT_EQ(GetConstantId(row.index), crc(row.name)) << row.name;
    }
    // Ties the named index to its string, so an entry inserted ahead of it in the table would be
    // noticed.
    EXPECT_EQ(GetConstantId(kConstantIdGravityWeight), crc("GravityWeight"));
    // The same address again shows that the table is built once and can be kept by pointer.
    EXPECT_EQ(GetConstantIdTable(), table);
    // Every entry is named and no two ids are the same.
    std::set<uint32_t> ids;
    for (int i = 0; i < kConstantIdCount; ++i)
    {
        ASSERT_NE(table[i].name, nullptr) << i;
        EXPECT_EQ(table[i].id, crc(table[i].name)) << table[i].name;
        ids.insert(table[i].id);
    }
    // The set drops duplicates, so two names sharing an id would make it smaller than the 103
    // entries, indices 0 to 102.
    EXPECT_EQ(ids.size(), 103u);
}
