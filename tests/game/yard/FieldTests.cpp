// The field on the virtual clock: dropping a carried worker on its home, an
// empty slot, an occupied slot and a busy dispatch slot; what blocks the
// start of a drag (and what does not stop one under way); the spawner's
// columns, extra objects and kept workers; the storehouse character's
// chatter and talk.

#include <gtest/gtest.h>

#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/core/texts/FieldTexts.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/story/SpeechBubble.h"
#include "game/yard/CharacterSpriteAnimator.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/FieldObjectSpawner.h"
#include "game/yard/SlotButton.h"
#include "tests/support/game/SlotFixture.h"
#include "ui-library/controls/Button.h"

namespace
{
using namespace fieldtest;
using OrvexEngine::Vector3;

// Adds to the slot fixture what a carry needs: tags, a figure that can be dragged, the field
// button and one closed window. The tests chain three helpers: Place stands a worker on a slot,
// Carry takes it to another slot and lets go, and Cell reads back what the drop wrote into the
// saved facility rows. SetUp leaves nothing blocking a drag, so a test that expects a block has to
// cause it itself.
class Field : public SlotFixture
{
protected:
    void SetUp() override
    {
        SlotFixture::SetUp();
        // The tags are registered before any figure is made, because MakeCharacter, called further
        // down for the prefab, looks its tag up by name.
        GetTagManager().AddTag(FieldTexts::kTagFieldCharacter);
        GetTagManager().AddTag(FieldTexts::kTagDropTarget);
        GetTagManager().AddTag(FieldTexts::kTagWorkSlot4);
        assets->pickupEffectPrefab = Make("PickUp");
        assets->pickupEffectPrefab->AddComponent<OrvexEngine::AudioSource>();
        ui->fieldButton = Make("FieldButton");
        ui->fieldButton->AddComponent<OrvexEngine::UI::UIButton>();
        ui->windows = zaltro::New<UIManager::Objects>();
        ui->windows->Add(Make("Window"));
        (*ui->windows)[0]->SetActive(false);
        // The character prefabs by kind: one figure that can be carried.
        prefab = MakeCharacter("Figure");
        // All 164 kinds share the one figure, so whichever kind a worker has, the spawner finds a
        // prefab that can be carried.
        assets->characterPrefabs = zaltro::New<UIManager::Objects>();
        for (int k = 0; k < 164; ++k)
            assets->characterPrefabs->Add(prefab);
        // Both values are needed for a drag. With this preference at 0 a worker's frame ends
        // before its drag is handled, and story step 49 still blocks the start of a drag, so 50 is
        // the first step that allows it.
        gametest::FakeEngine::prefs[PrefKeys::kToggleB] = 1;
        SaveTables::StoryProgress() = 50;
    }
    // Builds a figure complete enough for FieldDragController to run its frames without a real
    // prefab. The renderer is added before the animator so that the animator can be pointed at it,
    // and canDrag is switched on by hand.
    Ref<GameObject> MakeCharacter(const char* name)
    {
        Ref<GameObject> go = Make(name);
        Native(go)->SetTag(uint16_t(GetTagManager().StringToTag(FieldTexts::kTagFieldCharacter)));
        go->AddComponent<OrvexEngine::SpriteRenderer>();
        Ref<EffectAnimator> animator = go->AddComponent<EffectAnimator>();
        animator->spriteRenderer = go->GetComponent<OrvexEngine::SpriteRenderer>();
        animator->timeScale = 1.0f;
        // The pose and the down animation share one list of three sprites, so these tests cannot
        // tell the two apart by the sprite shown.
        animator->framesPose = animator->framesDown = SpriteList(3);
        animator->sortedRenderers = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>>();
        go->AddComponent<SpeechBubble>();
        go->AddComponent<FieldDragController>()->canDrag = true;
        return go;
    }
    // A worker standing on the slot, as the spawner leaves it.
    Ref<FieldDragController> Place(const Ref<SlotGridController>& slot, int member)
    {
        // The member number and the member's row are set before PlaceOnSlot, because placing
        // writes that number into the slot's facility cell: after Place(home, 4) the cell of home
        // reads "4".
        Ref<FieldDragController> drag = MakeCharacter("Worker")->GetComponent<FieldDragController>();
        drag->memberIndex = member;
        SetMember(member, {1, 1, 1, 1, 1, 1});
        drag->PlaceOnSlot(slot->get_gameObject());
        return drag;
    }
    // Carries the worker to `target` and lets go.
    void Carry(const Ref<FieldDragController>& drag, const Ref<SlotGridController>& target)
    {
        // Setting the state directly skips the press and the MayStart check, so a carry can be
        // tested without a camera or a pointer. The first frame turns the state into a real drag,
        // the target is entered while it is under way, and the second frame sees the release. The
        // ASSERT leaves only this helper when it fails; the calling test goes on.
        drag->dragState = 1;
        drag->FrameUpdate();
        ASSERT_TRUE(drag->dragging);
        // Each call hangs a fresh target under the slot. The drop is told of both objects: the
        // tagged child that was touched and the slot it belongs to.
        Ref<GameObject> dropTarget = Make("DropTarget", target->get_gameObject());
        Native(dropTarget)->SetTag(uint16_t(GetTagManager().StringToTag(FieldTexts::kTagDropTarget)));
        drag->EnterTarget(dropTarget, target->get_gameObject());
        Input().buttonsUp = {0};
        drag->FrameUpdate();
        // The scripted release lasts until it is cleared; left in place, the next carry would see
        // it in its first frame and drop at once.
        Input().buttonsUp.clear();
        EXPECT_EQ(drag->dragState, 0);
        EXPECT_FALSE(GameState::gameSystem->dragging);
    }
    // A facility row is one column of the yard. It holds the level of category k at index k and
    // the member working there at k + 6, so Cell(3, 2) reads index 8 of row 3. An empty place
    // reads "0".
    std::string Cell(int column, int category) { return U((*SaveTables::FacilityRow(column))[category + 6]); }

    Ref<GameObject> prefab;
};

// Dropping on home must leave the cell as it was, not clear it as the place the worker left. The
// move to the empty slot then has to change both ends: row 0 goes from "4" to "0", row 2 from "0"
// to "4", and the old slot lets go of its worker object.
TEST_F(Field, DroppingOnHomeOrAnEmptySlotPlacesTheWorkerAndWritesTheCells)
{
    Ref<SlotGridController> home = MakeSlot(0, 0, 1, 0);
    Ref<SlotGridController> empty = MakeSlot(0, 2, 1, 0);
    Ref<FieldDragController> drag = Place(home, 4);
    EXPECT_EQ(Cell(0, 0), "4");
    Carry(drag, home);
    EXPECT_EQ(home->workerObject.get(), drag->get_gameObject().get());
    EXPECT_EQ(Cell(0, 0), "4") << "home rewrites its own cell";
    Carry(drag, empty);
    EXPECT_EQ(Cell(0, 0), "0");
    EXPECT_EQ(Cell(2, 0), "4");
    EXPECT_EQ(empty->workerIndex, 4);
    EXPECT_EQ(home->workerObject.get(), nullptr);
    const Vector3 p = drag->get_transform()->get_position();
    EXPECT_EQ(p.x, 200.0f) << "the stand point is the work spot + (0, 0.5, -3)";
    EXPECT_EQ(p.y, 0.5f);
    EXPECT_EQ(p.z, -3.0f);
}

// The two slots differ in both category and column, so a swap that mixed up the indexes would
// show. Member 4 ends in row 3 at index 8 and member 9 in row 1 at index 6, and the displaced
// worker's home slot must follow it.
TEST_F(Field, DroppingOnAnOccupiedSlotSwapsAndOnABusyDispatchGoesHome)
{
    Ref<SlotGridController> home = MakeSlot(0, 1, 1, 0);
    Ref<SlotGridController> other = MakeSlot(2, 3, 1, 0);
    Ref<FieldDragController> carried = Place(home, 4);
    Ref<FieldDragController> standing = Place(other, 9);
    Carry(carried, other);
    EXPECT_EQ(other->workerObject.get(), carried->get_gameObject().get());
    EXPECT_EQ(home->workerObject.get(), standing->get_gameObject().get());
    EXPECT_EQ(other->workerIndex, 4);
    EXPECT_EQ(home->workerIndex, 9);
    EXPECT_EQ(Cell(3, 2), "4");
    EXPECT_EQ(Cell(1, 0), "9");
    EXPECT_EQ(standing->homeSlot.get(), home->get_gameObject().get());

    Ref<SlotGridController> dispatch = MakeSlot(4, 0, 1, 0);
    Place(dispatch, 11);
    // A busy dispatch slot refuses the swap. Home for the carried worker is by now the slot it was
    // swapped onto, not the one it started from, so that is where it must return, while member 11
    // keeps its cell.
    dispatch->busy = true;
    Carry(carried, dispatch);
    EXPECT_EQ(other->workerObject.get(), carried->get_gameObject().get()) << "sent home";
    EXPECT_EQ(Cell(0, 4), "11");
}

// A drop holds the workshops' taps back until the carrier's next frame; a
// carrier that never has one (its field disabled, or the scene set up anew)
// must not hold them back for good.
TEST_F(Field, ACarryEndsWithItsFieldAndWithANewScene)
{
    Ref<SlotGridController> home = MakeSlot(0, 0, 1, 0);
    Ref<SlotGridController> empty = MakeSlot(1, 0, 1, 0);
    Ref<FieldDragController> drag = Place(home, 4);
    Carry(drag, empty);
    // The drag state is already 0 here, yet the carry still counts as under way: that overlap
    // keeps the release from also acting as a tap on the workshop below.
    EXPECT_TRUE(FieldDragController::CarryUnderWay()) << "the drop's own frame";
    drag->get_gameObject()->SetActive(false);
    EXPECT_FALSE(FieldDragController::CarryUnderWay()) << "the carrier disabled before its next frame";

    // This carrier stays active and gets no further frame, so ForgetCarry alone can end the carry
    // in this half of the test.
    Ref<FieldDragController> again = Place(empty, 4);
    Carry(again, home);
    ASSERT_TRUE(FieldDragController::CarryUnderWay());
    GameState::menuCollapsed = GameState::battleMode = false;
    FieldDragController::ForgetCarry();
    EXPECT_FALSE(FieldDragController::CarryUnderWay()) << "a scene set up anew";
}

// Carry is not used here because it lets go while still over the target. Once the last target
// entered has been left, the release has nowhere to drop, so the worker returns home and the cell
// of the empty slot, row 0 index 7, stays "0".
TEST_F(Field, LeavingTheLastEnteredTargetSendsTheDropHome)
{
    Ref<SlotGridController> home = MakeSlot(0, 0, 1, 0);
    Ref<SlotGridController> empty = MakeSlot(1, 0, 1, 0);
    Ref<FieldDragController> drag = Place(home, 4);
    drag->dragState = 1;
    drag->FrameUpdate();
    Ref<GameObject> target = Make("DropTarget", empty->get_gameObject());
    Native(target)->SetTag(uint16_t(GetTagManager().StringToTag(FieldTexts::kTagDropTarget)));
    drag->EnterTarget(target, empty->get_gameObject());
    drag->LeaveTarget(target, empty->get_gameObject());
    Input().buttonsUp = {0};
    drag->FrameUpdate();
    EXPECT_EQ(home->workerObject.get(), drag->get_gameObject().get());
    EXPECT_EQ(Cell(0, 1), "0");
}

// The conditions guard only the start of a drag. If they also stopped one under way, a window or
// story opening in the middle of a carry would leave the worker hanging with no drop.
TEST_F(Field, TheStartOfADragIsBlockedButNotADragUnderWay)
{
    Ref<SlotGridController> home = MakeSlot(0, 0, 1, 0);
    Ref<FieldDragController> drag = Place(home, 4);
    struct Case
    {
        const char* name;
        std::function<void()> block;
    } cases[] = {
        {"story step 49", [] { SaveTables::StoryProgress() = 49; }},
        {"time scale 0", [] { TimeScale() = 0.0f; }},
        {"a story running", [this] { SetStoryRunning(true); }},
        {"a window open", [this] { (*ui->windows)[0]->SetActive(true); }},
        {"the battle view open", [] { GameState::battleMode = true; }},
        {"the field button off",
         [this] { ui->fieldButton->GetComponent<OrvexEngine::UI::UIButton>()->SetInteractable(false); }},
    };
    // Checked with no block in place first; otherwise a worker that could never start would pass
    // all the cases below.
    EXPECT_TRUE(drag->MayStart());
    for (const Case& c : cases)
    {
        c.block();
        // MayStart is asked directly, and the drag that follows is forced through dragState, so
        // the one case shows both that a start is refused and that a running carry still reaches
        // its drop.
        EXPECT_FALSE(drag->MayStart()) << c.name;
        // A carry under way goes on and ends with its drop.
        drag->dragState = 1;
        drag->FrameUpdate();
        EXPECT_TRUE(drag->dragging) << c.name;
        Input().buttonsUp = {0};
        drag->FrameUpdate();
        Input().buttonsUp.clear();
        EXPECT_FALSE(drag->dragging) << c.name;
        // Each condition is put back after its case, so that the next one is refused for its own
        // reason and not for a leftover one.
        SaveTables::StoryProgress() = 50;
        TimeScale() = 1.0f;
        SetStoryRunning(false);
        (*ui->windows)[0]->SetActive(false);
        GameState::battleMode = false;
        ui->fieldButton->GetComponent<OrvexEngine::UI::UIButton>()->SetInteractable(true);
    }
    // With the preference off a held button does nothing else this frame.
    gametest::FakeEngine::prefs[PrefKeys::kToggleB] = 0;
    // Held and released are both scripted, so a frame that got past the preference would start or
    // end the carry. The state staying at 1 with dragging false shows that neither happened.
    drag->dragState = 1;
    Input().buttonsHeld = {0};
    Input().buttonsUp = {0};
    drag->FrameUpdate();
    EXPECT_EQ(drag->dragState, 1) << "the frame ends at the preference";
    EXPECT_FALSE(drag->dragging);
}

// A press on a worker starts its carry once the pointer has moved 10 pixels
// from where the press came down, with no hold. The frame's pointer is where
// the finger is at the frame's end, so a press that moved on within its
// first frame (a quick drag: the host's Began and Moved in one frame) is
// known by its touch's delta: the press came down at position - delta.
TEST_F(Field, APressOnAWorkerCarriesItOnceItMovesHoweverSoonAndOnlyWhereItCameDown)
{
    Ref<SlotGridController> home = MakeSlot(0, 0, 1, 0);
    Ref<FieldDragController> drag = Place(home, 4);
    Ref<GameObject> camera = Make("Camera");
    camera->AddComponent<OrvexEngine::Camera>();
    Native(camera)->SetTag(5); // the main camera
    // The worker's body covers screen pixels x 160-200, y 260-300.
    Input().bodies = {{160, 260, 200, 300, drag->get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>()}};
    struct Step
    {
        bool down, held;
        float x, y;    // the pointer at the frame's end
        int phase;     // touch 0's phase, -1 for no touch
        float dx, dy;  // its moves within the frame
        bool carrying; // a carry under way after the frame
    };
    // In the first case the press came down at (300 - 120, 200 + 80) = (180, 280), on the body,
    // and has moved about 144 pixels. In the third, 9 pixels are too few but 192 - 180 = 12 are
    // enough, since the distance counts from the press and not from the last frame. In the fourth
    // the press came down at 180 + 70 = 250, beside the body, so ending up on the worker starts
    // nothing.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a press moved 144 px within its first frame", {{true, true, 300, 200, 0, 120, -80, true}}},
        {"a press held still, then moved slowly",
         {{true, true, 180, 280, 0, 0, 0, false},
          {false, true, 180, 280, 2, 0, 0, false},
          {false, true, 185, 282, 1, 5, 2, false},
          {false, true, 195, 285, 1, 10, 3, true}}},
        {"a press moved 9 px in its first frame, then 3 more",
         {{true, true, 189, 280, 0, 9, 0, false}, {false, true, 192, 280, 1, 3, 0, true}}},
        {"a press beside the worker that moved onto it in its first frame",
         {{true, true, 180, 280, 0, -70, 0, false}, {false, true, 200, 280, 1, 20, 0, false}}},
        {"a press on the worker let go where it came down",
         {{true, true, 180, 280, 0, 0, 0, false}, {false, false, 180, 280, 3, 0, 0, false}}},
        {"a mouse press with no touch, moved after its frame",
         {{true, true, 180, 280, -1, 0, 0, false}, {false, true, 180, 300, -1, 0, 0, true}}},
    };
    for (const Case& c : cases)
    {
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& s = c.steps[i];
            // Down and held are set anew for each step, since a press that stayed scripted as down
            // would begin again in every frame and move its starting point along.
            Input().buttonsDown.clear();
            Input().buttonsHeld.clear();
            if (s.down)
                Input().buttonsDown = {0};
            if (s.held)
                Input().buttonsHeld = {0};
            Input().mouse = Vector3{s.x, s.y, 0};
            Input().touches.clear();
            if (s.phase >= 0)
            {
                OrvexEngine::Touch t{};
                t.m_Position = OrvexEngine::Vector2{s.x, s.y};
                t.m_PositionDelta = OrvexEngine::Vector2{s.dx, s.dy};
                t.m_Phase = s.phase;
                Input().touches = {t};
            }
            drag->FrameUpdate();
            // The worker's own state and the game system's flag are compared in the same frame,
            // because other code reads the flag and must not see a carry that the worker has not
            // begun, or miss one that it has.
            EXPECT_EQ(drag->dragState == 1, s.carrying) << c.name << ", frame " << i;
            EXPECT_EQ(GameState::gameSystem->dragging, s.carrying) << c.name << ", frame " << i;
        }
        // Let go: a carry drops home, a press ends.
        Input() = ScriptedInput{};
        Input().buttonsUp = {0};
        // Resetting the input also dropped the worker's body, so it is put back before the release
        // frame and for the next case.
        Input().bodies = {{160, 260, 200, 300, drag->get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>()}};
        drag->FrameUpdate();
        EXPECT_EQ(drag->dragState, 0) << c.name;
        EXPECT_FALSE(drag->pressPending) << c.name;
        EXPECT_FALSE(GameState::gameSystem->dragging) << c.name;
        Input().buttonsUp.clear();
        // A drop still counts as a carry until the carrier's next frame, so one frame without
        // input lets it end before the next case presses.
        drag->FrameUpdate();
    }
}

// Gives the spawner a small yard: six categories with prefabs for levels 1 to 5, four columns and
// four extra objects. Tests write levels and workers into the facility rows, call a rebuild and
// then look at spawnedByCategory, whose index 6 holds the extra objects.
class Spawner : public Field
{
protected:
    void SetUp() override
    {
        Field::SetUp();
        Ref<GameObject> go = Make("Spawner");
        spawner = go->AddComponent<FieldObjectSpawner>();
        auto prefabs = [&](int category)
        {
            auto list = zaltro::New<UIManager::Objects>();
            for (int level = 1; level <= 5; ++level)
            {
                Ref<GameObject> p = Make("SlotPrefab");
                // Categories 0 to 4 get a working slot with its parts; category 5 is a bare
                // object, so it has no slot controller to hold a worker.
                if (category < 5)
                {
                    Native(p)->SetTag(uint16_t(GetTagManager().StringToTag(
                        category == 4 ? FieldTexts::kTagWorkSlot4 : WorkshopTexts::kTagWorkSlot)));
                    Ref<SlotGridController> slot = p->AddComponent<SlotGridController>();
                    slot->category = category;
                    slot->workSpot = Make("Spot", p);
                    slot->jobMarker = Make("Marker", p);
                    slot->progressBar = Make("Bar", p);
                    slot->progressBar->AddComponent<OrvexEngine::SpriteRenderer>();
                    slot->icon = Make("Icon", p)->AddComponent<OrvexEngine::SpriteRenderer>();
                }
                list->Add(p);
            }
            return list;
        };
        // Column c stands at x = 10 × c and each category on a height of its own, so a position
        // tells which place was used: the second column is at x = 10.
        auto places = [](float y)
        {
            auto list = zaltro::New<FieldObjectSpawner::Places>();
            for (int c = 0; c < 4; ++c)
                list->Add(Vector3{float(c) * 10, y, 0});
            return list;
        };
        spawner->category0Prefabs = prefabs(0);
        spawner->category1Prefabs = prefabs(1);
        spawner->category2Prefabs = prefabs(2);
        spawner->category3Prefabs = prefabs(3);
        spawner->category4Prefabs = prefabs(4);
        spawner->category5Prefabs = prefabs(5);
        spawner->category0Places = places(0);
        spawner->category1Places = places(100);
        spawner->category2Places = places(200);
        spawner->category3Places = places(300);
        spawner->category4Places = places(400);
        spawner->category5Places = places(500);
        spawner->extraPrefabs = zaltro::New<UIManager::Objects>();
        spawner->extraPlaces = zaltro::New<FieldObjectSpawner::Places>();
        for (int j = 0; j < 4; ++j)
        {
            spawner->extraPrefabs->Add(Make(("Extra" + std::to_string(j)).c_str()));
            spawner->extraPlaces->Add(Vector3{float(j) * 7, 900, 0});
        }
        ui->collapsibleParts = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Component>>>();
        for (int i = 0; i < 24; ++i)
            ui->collapsibleParts->Add(Make("Button")->AddComponent<SlotButton>());
        // Called for its effect, not its result: the tests below index FacilityRows() directly, so
        // the rows must exist by then.
        for (int c = 0; c < 4; ++c)
            SaveTables::FacilityRow(c);
    }
    int Spawned(int category) { return (*spawner->spawnedByCategory)[category]->Count(); }

    Ref<FieldObjectSpawner> spawner;
};

// Category 0 is built in columns 0 and 1 and gives two objects. Category 1 is built in columns 0
// and 2, but the "0" in column 1 ends the search, so it gives one.
TEST_F(Spawner, ACategoryStopsAtItsFirstUnbuiltColumn)
{
    (*SaveTables::FacilityRows())[0]->set_Item(1, S("2"));
    (*SaveTables::FacilityRows())[2]->set_Item(1, S("1")); // column 1 is "0": not reached
    (*SaveTables::FacilityRows())[0]->set_Item(0, S("1"));
    (*SaveTables::FacilityRows())[1]->set_Item(0, S("3"));
    spawner->RebuildAll();
    EXPECT_EQ(Spawned(0), 2);
    EXPECT_EQ(Spawned(1), 1);
    EXPECT_EQ(Spawned(2), 0);
    Ref<GameObject> second = (*(*spawner->spawnedByCategory)[0])[1];
    EXPECT_EQ(second->get_transform()->get_position().x, 10.0f);
    Ref<SlotGridController> slot = second->GetComponent<SlotGridController>();
    EXPECT_EQ(slot->column, 1);
    // The rebuild also has to tie each screen button to its new slot object; entry 1 of the list
    // belongs to category 0, column 1.
    Ref<SlotButton> button = (*ui->collapsibleParts)[1]->get_gameObject()->GetComponent<SlotButton>();
    EXPECT_EQ(button->slot.get(), slot.get());
}

// At step 1 the third extra object is skipped and the fourth moves up to the third place, x = 2 ×
// 7 = 14, so no gap is left.
TEST_F(Spawner, TheThirdExtraObjectWaitsForTheStoryWithoutUsingAPlace)
{
    SaveTables::StoryProgress() = 1;
    spawner->RebuildAll();
    ASSERT_EQ(Spawned(6), 3);
    EXPECT_EQ((*(*spawner->spawnedByCategory)[6])[2]->get_transform()->get_position().x, 14.0f)
        << "the fourth takes the third place";
    SaveTables::StoryProgress() = 2;
    spawner->RebuildAll();
    // Four and not seven: a rebuild replaces what the one before it spawned.
    EXPECT_EQ(Spawned(6), 4);
    ASSERT_NE(system->leadCharacter.get(), nullptr);
    EXPECT_EQ(system->leadCharacter->get_transform()->get_position().y, 900.0f - 18.0f);
}

// Row 0 sets category 2 to level 1 at index 2 and its worker, member 6, at index 2 + 6 = 8. After
// the level rises the slot is a new object, but the worker must be the same one, linked both ways:
// the slot holds the worker and the worker points at the new slot.
TEST_F(Spawner, WorkersStandAtTheirSlotsAndARebuildKeepsThem)
{
    (*SaveTables::FacilityRows())[0]->set_Item(2, S("1"));
    (*SaveTables::FacilityRows())[0]->set_Item(2 + 6, S("6"));
    SetMember(6, {1, 1, 1, 1, 1, 1});
    spawner->RebuildAll();
    Ref<GameObject> old = (*(*spawner->spawnedByCategory)[2])[0];
    Ref<GameObject> worker = old->GetComponent<SlotGridController>()->workerObject;
    ASSERT_NE(worker.get(), nullptr);
    EXPECT_EQ(worker->GetComponent<FieldDragController>()->memberIndex, 6);
    (*SaveTables::FacilityRows())[0]->set_Item(2, S("2"));
    spawner->RebuildSlotObject(2, 0, true);
    Ref<GameObject> rebuilt = (*(*spawner->spawnedByCategory)[2])[0];
    EXPECT_NE(rebuilt.get(), old.get());
    EXPECT_EQ(rebuilt->GetComponent<SlotGridController>()->workerObject.get(), worker.get()) << "the same worker";
    EXPECT_EQ(worker->GetComponent<FieldDragController>()->slotObject.get(), rebuilt.get());
    // A level beyond the prefab list is reported, and nothing else changes.
    (*SaveTables::FacilityRows())[0]->set_Item(2, S("9"));
    // Cleared so that the message found below can only come from this call. The old slot must
    // survive the failure, so the prefab has to be looked up before anything is removed.
    gametest::FakeEngine::log.clear();
    spawner->RebuildSlotObject(2, 0, true);
    EXPECT_TRUE(gametest::FakeEngine::Logged("no prefab for level 9", 0));
    EXPECT_EQ((*(*spawner->spawnedByCategory)[2])[0].get(), rebuilt.get());
}

// Sets up the storehouse character with a speech bubble, a balloon to show its lines in and four
// animation frames. The tests start the chatter and talk routines themselves or reach the
// character through a SlotButton.
class Storehouse : public Field
{
protected:
    void SetUp() override
    {
        Field::SetUp();
        ui->balloonList = zaltro::New<UIManager::Objects>();
        ui->balloonPrefab = Make("Balloon");
        Ref<GameObject> text = Make("Text", ui->balloonPrefab);
        text->AddComponent<OrvexEngine::UI::UIText>();
        text->AddComponent<OrvexEngine::AudioSource>();
        ui->balloonPrefab->AddComponent<BalloonContent>()->textObject = text;
        Make(BalloonTexts::kChildBalloonNext, ui->balloonPrefab);
        house = Make("House");
        renderer = house->AddComponent<OrvexEngine::SpriteRenderer>();
        house->AddComponent<OrvexEngine::AudioSource>();
        bubble = house->AddComponent<SpeechBubble>();
        animator = house->AddComponent<CharacterSpriteAnimator>();
        animator->frames = SpriteList(4);
        gametest::FakeEngine::prefs[PrefKeys::kToggleC] = 1;
        Frame(); // the engine's start message begins the chatter loop
        // The loop begun by the start message is stopped, or it would take the scripted draws
        // meant for the loop a test starts.
        animator->StopAllCoroutines();
    }
    Ref<GameObject> house;
    Ref<OrvexEngine::SpriteRenderer> renderer;
    Ref<SpeechBubble> bubble;
    Ref<CharacterSpriteAnimator> animator;
};

TEST_F(Storehouse, ChatterLinesFollowTheOwnedList)
{
    struct Case
    {
        int entries, limit;
        int draw; // the line drawn inside the case's range
        const char* said;
    } cases[] = {{0, 5, 290, "T290L0"}, {5, 5, 294, "T294L0"}, {2, 5, 296, "T296L0"}};
    for (const Case& c : cases)
    {
        SaveTables::EntryRows()->Clear();
        for (int i = 0; i < c.entries; ++i)
            SaveTables::EntryRows()->Add(zaltro::New<SaveTables::TextList>());
        SaveTables::PartyLimit() = c.limit;
        animator->StopAllCoroutines();
        Draw({20, c.draw, 20});
        animator->StartCoroutine(animator->ChatterRoutine().AsEnumerator());
        DeltaTime() = 0.25f;
        RunFor(20.0);
        EXPECT_EQ(U(bubble->text), c.said) << c.entries;
    }
    // While a story runs nothing is said.
    bubble->text = nullptr;
    // The bubble was emptied first, since the last case's line would otherwise still be there and
    // hide whether anything new was said.
    SetStoryRunning(true);
    animator->StopAllCoroutines();
    Draw({20, 290});
    animator->StartCoroutine(animator->ChatterRoutine().AsEnumerator());
    RunFor(20.0);
    EXPECT_EQ(bubble->text.get(), nullptr);
    SetStoryRunning(false);
    // Nor while a window is open over the yard (it opened first, the line
    // would come later); once it closes the next line is said.
    Ref<GameObject> window = Make("Members Window");
    ui->windows = zaltro::New<UIManager::Objects>();
    ui->windows->Add(window);
    for (bool open : {true, false})
    {
        window->SetActive(open);
        bubble->text = nullptr;
        animator->StopAllCoroutines();
        Draw({20, 290});
        animator->StartCoroutine(animator->ChatterRoutine().AsEnumerator());
        RunFor(20.0);
        EXPECT_EQ(open ? "" : "T290L0", bubble->text == nullptr ? "" : U(bubble->text)) << "window open " << open;
    }
    ui->windows = nullptr;
}

// At 0.3 s a frame the mouth alternates 0, 1, 0, 1 and is back on 0 after four frames, 1.2 s. The
// sixth sample shows that it stays there.
TEST_F(Storehouse, TheTalkEndsOnFrameZeroAfterOnePointTwoSeconds)
{
    animator->StartCoroutine(animator->TalkRoutine().AsEnumerator());
    DeltaTime() = 0.3f;
    std::vector<int> shown = {Shown(renderer, animator->frames)};
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        shown.push_back(Shown(renderer, animator->frames));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 0, 1, 0, 0}));
}

// With no entries stored, the tap leads to message 58 instead of a list. After 3 × 0.3 = 0.9 s the
// character is on its last frame, 3, with the message filled in and the reaction already over;
// another 0.9 s brings it back to frame 0.
TEST_F(Storehouse, ATapWithNothingStoredShowsTheMessageAndCloses)
{
    Ref<GameObject> window = Make("Message");
    Ref<MessageWindow> message = window->AddComponent<MessageWindow>();
    message->titleText = Make("Title", window)->AddComponent<OrvexEngine::UI::UIText>();
    message->bodyText = Make("Body", window)->AddComponent<OrvexEngine::UI::UIText>();
    message->footerText = Make("Footer", window)->AddComponent<OrvexEngine::UI::UIText>();
    system->messageWindow = window;
    Ref<SlotButton> button = Make("Button")->AddComponent<SlotButton>();
    button->index = 20;
    button->animator = animator;
    button->OnPressed();
    EXPECT_TRUE(animator->reacting);
    DeltaTime() = 0.3f;
    Frames(3);
    EXPECT_EQ(Shown(renderer, animator->frames), 3);
    EXPECT_EQ(U(message->bodyText->GetText()), "T58L0");
    EXPECT_FALSE(animator->reacting) << "closing";
    Frames(3);
    EXPECT_EQ(Shown(renderer, animator->frames), 0);
}
// A tap on the yard beside open windows (the members list and a member's
// status here) closes them before the building under it answers: the
// storehouse's keeper turns to the player with no window left over the yard.
TEST_F(Storehouse, ATapBesideOpenWindowsClosesThemBeforeTheBuildingAnswers)
{
    Ref<GameObject> members = Make("Members Window"), status = Make("Status Window");
    ui->windows = zaltro::New<UIManager::Objects>();
    ui->windows->Add(members);
    ui->windows->Add(status);
    Ref<SlotButton> button = Make("Button")->AddComponent<SlotButton>();
    button->index = 20;
    button->animator = animator;
    // No frame runs between the tap and the checks, so closing both windows and starting the
    // reaction must happen within this one call.
    button->OnPressed();
    EXPECT_FALSE(members->get_activeSelf());
    EXPECT_FALSE(status->get_activeSelf());
    EXPECT_TRUE(animator->reacting) << "the storehouse answers the tap";
    ui->windows = nullptr;
}
} // namespace
