// savegen's descriptions: the slots they give through the game's own save
// slot, the same bytes twice, and a clear error for every bad description.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/core/data/SaveSlot.h"
#include "tests/support/game/GameWorld.h"
#include "tools/savegen/SaveGen.h"

namespace
{
using gametest::FakeEngine;
using gameworld::U;

// Feeds JSON descriptions to savegen::WriteSlots and checks the result through the game's own
// SaveSlot, so writer and loader must agree on the format. Good descriptions are written, then
// loaded by a newly constructed slot whose record is compared field by field. Bad ones must return
// false, fill the error string and leave no file for slot 1. The fixture's helpers turn a slot
// number into its file path and raw bytes, for checks below the level of the record.
class SaveGen : public gameworld::GameWorld
{
protected:
    // The path comes from a real SaveSlot, so no file name is repeated here. Constructing one also
    // loads the slot, and a file it can't read is renamed, so this is more than a lookup.
    static std::string Path(int slot) { return U(zaltro::New<SaveSlot>(slot)->SlotFilePath()); }
    // A missing file yields an empty string rather than a failure, so callers must rule out empty
    // before comparing.
    static std::string Bytes(int slot)
    {
        std::ifstream in(Path(slot), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(SaveGen, TheDescribedSlotsReadBackAsDescribedAndTheSameTwice)
{
    const char* description = R"({"slots": [
        {"slot": 2, "slotLabel": "Ada", "money": 120, "storyStep": 3, "valueB": 7, "valueD": 1, "valueE": 1},
        {"slot": 0, "money": 0}]})";
    std::string error;
    ASSERT_TRUE(savegen::WriteSlots(description, error)) << error;
    // Constructing the slot is what loads the file; the record then holds what was stored on disk.
    Ref<SaveSlot> two = zaltro::New<SaveSlot>(2);
    EXPECT_EQ(U(two->record->slotLabel), "Ada");
    EXPECT_EQ(two->record->money, 120);
    EXPECT_EQ(two->record->storyStep, 3);
    EXPECT_EQ(two->record->valueB, 7);
    EXPECT_EQ(two->record->valueD, 1);
    EXPECT_EQ(two->record->valueE, 1);
    EXPECT_TRUE(two->record->IsComplete());
    const std::string first = Bytes(2);
    // Without this check, two failed reads would compare equal at the end of the test.
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(Bytes(0).empty());
    // Slot 1 is not in the description, so no file may appear for it, while slot 0 gets one even
    // though its money is 0.
    EXPECT_FALSE(std::filesystem::exists(Path(1)));
    // This run meets the files of the first one and must replace them with identical bytes.
    ASSERT_TRUE(savegen::WriteSlots(description, error)) << error;
    EXPECT_EQ(Bytes(2), first);
}

// The table fields change single entries of the record's tables by their
// stored names; the rest keeps a new game's values.
TEST_F(SaveGen, TableFieldsSetRowsNumbersAndEntries)
{
    // Cells may be numbers or strings, but all are stored as text: [1, "0", 3] reads back as "1",
    // "0", "3".
    const char* description = R"({"slots": [{"slot": 1,
        "rows": {"state4": {"2": [1, "0", 3]}, "state11": {"0": ["7"]}},
        "ints": {"counts1002": {"17": 5, "1001": 2}, "intsB": {"1": 3}},
        "entries": [["12", "Blade"], []]}]})";
    std::string error;
    ASSERT_TRUE(savegen::WriteSlots(description, error)) << error;
    Ref<SaveSlot> slot = zaltro::New<SaveSlot>(1);
    SaveTableRecord* r = slot->record.get();
    // Rows not described can be null, as row 0 is below, so this must hold before the row is
    // dereferenced.
    ASSERT_NE((*r->state4)[2].get(), nullptr);
    ASSERT_EQ((*r->state4)[2]->Count(), 3);
    EXPECT_EQ(U((*(*r->state4)[2])[0]), "1");
    EXPECT_EQ(U((*(*r->state4)[2])[1]), "0");
    EXPECT_EQ(U((*(*r->state4)[2])[2]), "3");
    EXPECT_EQ((*r->state4)[0].get(), nullptr);
    EXPECT_EQ(U((*(*r->state11)[0])[0]), "7");
    // Row 0 was replaced by a single cell; its neighbour keeps the 17 cells of a new game.
    EXPECT_EQ((*r->state11)[1]->Count(), 17);
    EXPECT_EQ((*r->counts1002)[17], 5);
    EXPECT_EQ((*r->counts1002)[1001], 2);
    EXPECT_EQ((*r->counts1002)[16], 0);
    EXPECT_EQ((*r->intsB)[1], 3);
    // Untouched entries keep the new game's value, which is -1 in this table but 0 in counts1002.
    EXPECT_EQ((*r->intsB)[0], -1);
    // "entries" fills stateList in order, and an empty list still counts as a row.
    ASSERT_EQ(r->stateList->Count(), 2);
    EXPECT_EQ(U((*(*r->stateList)[0])[1]), "Blade");
    EXPECT_EQ((*r->stateList)[1]->Count(), 0);
    // No achievement flag is set unless described.
    for (int32_t id = 0; r->achievementFlags.get() && id < r->achievementFlags->get_Length(); ++id)
        EXPECT_FALSE((*r->achievementFlags)[id]) << id;
}

// The achievement flags: 131 of them, the listed ids set, the rest clear.
TEST_F(SaveGen, AchievementFlagsSetTheListedIds)
{
    std::string error;
    // 0 and 130 are the two ends of the valid range, so an off-by-one at either end shows up.
    ASSERT_TRUE(savegen::WriteSlots(R"({"slots": [{"slot": 1, "achievementFlags": [0, 40, 130]}]})", error)) << error;
    Ref<SaveSlot> slot = zaltro::New<SaveSlot>(1);
    Ref<SaveTableRecord::Flags> flags = slot->record->achievementFlags;
    ASSERT_NE(flags.get(), nullptr);
    ASSERT_EQ(flags->get_Length(), 131);
    for (int32_t id = 0; id < 131; ++id)
        EXPECT_EQ((*flags)[id], id == 0 || id == 40 || id == 130) << id;
}

TEST_F(SaveGen, ABadDescriptionNamesItsLineAndWritesNothingForThatSlot)
{
    const struct
    {
        const char* description;
        // Only a fragment of the message, searched for anywhere in it, so the wording around it
        // may change.
        const char* error;
    } cases[] = {
        {"{\"slots\": [", "line 1"},
        {"[]", "an object with \"slots\""},
        {"{\"slot\": []}", "no entry \"slot\""},
        {"{\"slots\": {}}", "a list of slots"},
        {"{\"slots\": [{\"money\": 3}]}", "needs \"slot\""},
        {"{\"slots\": [{\"slot\": 3}]}", "0, 1 or 2, not 3"},
        {"{\"slots\": [{\"slot\": -1}]}", "0, 1 or 2, not -1"},
        {"{\"slots\": [{\"slot\": 1,\n \"gold\": 3}]}", "line 2: a slot has no field \"gold\""},
        {"{\"slots\": [{\"slot\": 1, \"money\": 1.5}]}", "whole number"},
        {"{\"slots\": [{\"slot\": 1, \"money\": 9999999999}]}", "fits 32 bits"},
        {"{\"slots\": [{\"slot\": 1, \"slotLabel\": 4}]}", "takes a string"},
        {"{\"slots\": [{\"slot\": 0}, {\"slot\": 0}]}", "described twice"},
        {R"({"slots": [{"slot": 1, "rows": {"state5": {}}}]})", "no row table \"state5\""},
        {R"({"slots": [{"slot": 1, "ints": {"state4": {}}}]})", "no number table \"state4\""},
        {R"({"slots": [{"slot": 1, "rows": {"state4": {"4": []}}}]})", "not an index from 0 to 3"},
        {R"({"slots": [{"slot": 1, "rows": {"state4": {"x": []}}}]})", "not an index"},
        {R"({"slots": [{"slot": 1, "rows": {"state4": {"0": [1.5]}}}]})", "a cell is a string or a whole number"},
        {R"({"slots": [{"slot": 1, "rows": {"state4": {"0": 3}}}]})", "a row is a list of cells"},
        {R"({"slots": [{"slot": 1, "ints": {"counts1002": {"1002": 1}}}]})", "0 to 1001"},
        {R"({"slots": [{"slot": 1, "ints": {"intsB": {"0": "3"}}}]})", "whole numbers that fit 32 bits"},
        {R"({"slots": [{"slot": 1, "entries": {}}]})", "a list of rows"},
        {R"({"slots": [{"slot": 1, "achievementFlags": 3}]})", "a list of achievement ids"},
        {R"({"slots": [{"slot": 1, "achievementFlags": [131]}]})", "from 0 to 130"},
        {R"({"slots": [{"slot": 1, "achievementFlags": [-1]}]})", "from 0 to 130"},
    };
    for (const auto& c : cases)
    {
        // Declared anew for each case, so an earlier message can't satisfy a later check.
        std::string error;
        EXPECT_FALSE(savegen::WriteSlots(c.description, error)) << c.description;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.description << " gave: " << error;
        // Only slot 1 is looked for, so a case that should prove nothing was written has to
        // describe slot 1.
        EXPECT_FALSE(std::filesystem::exists(Path(1))) << c.description;
    }
}
} // namespace
