// savegen's descriptions: the slots they give through the game's own save
// slot, the same bytes twice, and a clear error for every bad description.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/core/data/SaveSlot.h"
#include "tests/game/support/GameWorld.h"
#include "tools/savegen/SaveGen.h"

namespace
{
using gametest::FakeEngine;
using gameworld::U;

// Finds and reads the slot files through the game's own SaveSlot, so the tests hold savegen to the
// place and format the game itself uses.
class SaveGen : public gameworld::GameWorld
{
protected:
    // Making a SaveSlot just to ask for its path must not create the file: the checks below for an
    // absent slot rely on that.
    static std::string Path(int slot) { return U(zaltro::New<SaveSlot>(slot)->SlotFilePath()); }
    // Reads in binary so that no platform translates line ends. A missing file gives an empty
    // string and no error, so callers check for empty before they compare.
    static std::string Bytes(int slot)
    {
        std::ifstream in(Path(slot), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(SaveGen, TheDescribedSlotsReadBackAsDescribedAndTheSameTwice)
{
    // Slot 2 stands before slot 0 and slot 1 is left out: slots may come in any order, and one
    // that is not described gets no file.
    const char* description = R"({"slots": [
        {"slot": 2, "slotLabel": "Ada", "money": 120, "storyStep": 3, "valueB": 7, "valueD": 1, "valueE": 1},
        {"slot": 0, "money": 0}]})";
    std::string error;
    ASSERT_TRUE(savegen::WriteSlots(description, error)) << error;
    // A new SaveSlot loads its record from the file, so these checks go through the game's reader
    // and not through savegen's own data.
    Ref<SaveSlot> two = zaltro::New<SaveSlot>(2);
    EXPECT_EQ(U(two->record->slotLabel), "Ada");
    EXPECT_EQ(two->record->money, 120);
    EXPECT_EQ(two->record->storyStep, 3);
    EXPECT_EQ(two->record->valueB, 7);
    EXPECT_EQ(two->record->valueD, 1);
    EXPECT_EQ(two->record->valueE, 1);
    EXPECT_TRUE(two->record->IsComplete());
    const std::string first = Bytes(2);
    // Without this check two failed reads would both be empty and pass as the same bytes.
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(Bytes(0).empty());
    EXPECT_FALSE(std::filesystem::exists(Path(1)));
    // Writes over the files of the first run. Equal bytes mean that neither the earlier file nor
    // anything that varies between runs, such as a clock, gets into the output.
    ASSERT_TRUE(savegen::WriteSlots(description, error)) << error;
    EXPECT_EQ(Bytes(2), first);
}

TEST_F(SaveGen, RowsReplaceWholeRowsOfTheRecordsTables)
{
    // Row numbers are object keys, so they are written as strings, and the cells are strings even
    // where they hold numbers. Row 3 of state4 is given as an empty list on purpose.
    const char* description = R"({"slots": [{"slot": 1, "rows": {
        "state60": {"3": ["Ada", "120", "0"]}, "state4": {"0": ["1", "0", "0", "0", "1"], "3": []}}}]})";
    std::string error;
    ASSERT_TRUE(savegen::WriteSlots(description, error)) << error;
    Ref<SaveSlot> one = zaltro::New<SaveSlot>(1);
    Ref<SaveTableRecord::TextList> member = (*one->record->state60)[3];
    // Has to be an ASSERT, since the lines after it dereference the row.
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(member->Count(), 3);
    EXPECT_EQ(U((*member)[0]), "Ada");
    EXPECT_EQ(U((*member)[1]), "120");
    ASSERT_NE((*one->record->state4)[0], nullptr);
    EXPECT_EQ((*one->record->state4)[0]->Count(), 5);
    EXPECT_EQ(U((*(*one->record->state4)[0])[4]), "1");
    ASSERT_NE((*one->record->state4)[3], nullptr);
    // A row given as [] becomes a list with no cells, while a row left out stays null, as row 1
    // does below. Code that reads these tables has to tell the two apart.
    EXPECT_EQ((*one->record->state4)[3]->Count(), 0);
    // The rows not given keep their new-game values.
    EXPECT_EQ((*one->record->state60)[2], nullptr);
    EXPECT_EQ((*one->record->state4)[1], nullptr);
}

TEST_F(SaveGen, ABadDescriptionNamesItsLineAndWritesNothingForThatSlot)
{
    const struct
    {
        const char* description;
        // A part of the message is enough: the loop searches for it, so the wording around it can
        // change without touching the case.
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
        {"{\"slots\": [{\"slot\": 1, \"rows\": []}]}", "maps a table's name"},
        {"{\"slots\": [{\"slot\": 1, \"rows\": {\"state99\": {}}}]}", "no table \"state99\""},
        {"{\"slots\": [{\"slot\": 1, \"rows\": {\"state4\": []}}]}", "maps row numbers"},
        {"{\"slots\": [{\"slot\": 1, \"rows\": {\"state4\": {\"4\": []}}}]}", "not a row of state4 (0 to 3)"},
        {"{\"slots\": [{\"slot\": 1, \"rows\": {\"state4\": {\"x\": []}}}]}", "not a row of state4"},
        {"{\"slots\": [{\"slot\": 1, \"rows\": {\"state4\": {\"-1\": []}}}]}", "not a row of state4"},
        {"{\"slots\": [{\"slot\": 1, \"rows\": {\"state4\": {\"0\": {}}}}]}", "a list of texts"},
        {"{\"slots\": [{\"slot\": 1, \"rows\": {\"state4\": {\"0\": [1]}}}]}", "cells are texts"},
    };
    for (const auto& c : cases)
    {
        // A new string for each case, so a message from the case before cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(savegen::WriteSlots(c.description, error)) << c.description;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.description << " gave: " << error;
        // Slot 1 is the one looked for, so a new case about a bad field or row should describe
        // slot 1 for this check to bear on it.
        EXPECT_FALSE(std::filesystem::exists(Path(1))) << c.description;
    }
}
} // namespace
