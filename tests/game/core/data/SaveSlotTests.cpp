// The save record and the save slots: serialization, load, save, damaged
// files, interrupted saves and the cloud bytes.

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "game/core/data/SaveSlot.h"
#include "tests/support/game/FakeEngine.h"
#include "zaltro/exception.h"

using gametest::FakeEngine;
using System::Runtime::Serialization::BinaryObjectSerializer;
namespace fs = std::filesystem;

namespace
{
std::string U(const Ref<System::String>& s)
{
    return zaltro::ToUtf8(s);
}
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class Slots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEngine::Reset();
        FakeEngine::containerPath = dir_.Path();
    }
    std::string File(const char* name) const { return dir_ / name; }
    gametest::TempDir dir_;
};

TEST(SaveRecord, NewGameValues)
{
    auto r = zaltro::New<SaveTableRecord>();
    EXPECT_EQ(r->counts1002->get_Length(), 1002);
    EXPECT_EQ(r->counts350->get_Length(), 350);
    EXPECT_EQ(r->flags1001->get_Length(), 1001);
    EXPECT_EQ(r->state600->get_Length(), 600);
    EXPECT_EQ(r->stateList->Count(), 0);
    ASSERT_EQ(r->state11->get_Length(), 11);
    for (int i = 0; i < 11; ++i)
    {
        ASSERT_EQ((*r->state11)[i]->Count(), 17);
        EXPECT_EQ(U((*(*r->state11)[i])[16]), "0");
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((*r->intsB)[i], -1);
    EXPECT_EQ(r->slotLabel.get(), nullptr);
    EXPECT_EQ(r->achievementFlags->get_Length(), 131);
    EXPECT_FALSE(r->guideOff);
}

// Written, read and written again: the same bytes, so nothing is lost or added.
TEST(SaveRecord, RoundTripsByteForByte)
{
    auto r = zaltro::New<SaveTableRecord>();
    r->money = 12345;
    r->slotLabel = System::String::FromUtf8("Mira");
    r->counts350 = zaltro::Array<int32_t>::New(1002);
    (*r->counts350)[1001] = 2;
    auto row = zaltro::New<SaveTableRecord::TextList>();
    row->Add(System::String::FromUtf8("7"));
    row->Add(System::String::FromUtf8("it's \"quoted\""));
    (*r->state60)[59] = row;
    r->stateList->Add(row);
    (*r->achievementFlags)[130] = true;
    r->guideOff = true;
    std::vector<uint8_t> first = BinaryObjectSerializer::ToBytes(r.get());
    Ref<SaveTableRecord> back =
        zaltro::Cast<SaveTableRecord>(BinaryObjectSerializer::FromBytes(first.data(), first.size()));
    EXPECT_EQ(BinaryObjectSerializer::ToBytes(back.get()), first);
    EXPECT_EQ(back->counts350->get_Length(), 1002);
    EXPECT_EQ((*back->counts350)[1001], 2);
    EXPECT_EQ(U((*(*back->state60)[59])[1]), "it's \"quoted\"");
    EXPECT_EQ(U((*(*back->state11)[3])[16]), "0");
    EXPECT_EQ((*back->intsB)[5], -1);
    EXPECT_EQ(U(back->slotLabel), "Mira");
    EXPECT_TRUE(back->guideOff);

    // A file written before the guide's flag was kept names no such field:
    // the record reads back with the guide on.
    std::vector<uint8_t> unflagged = first;
    const std::string name = "guideOff";
    auto at = std::search(unflagged.begin(), unflagged.end(), name.begin(), name.end());
    ASSERT_NE(at, unflagged.end());
    at[7] = 'X';
    back = zaltro::Cast<SaveTableRecord>(BinaryObjectSerializer::FromBytes(unflagged.data(), unflagged.size()));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_FALSE(back->guideOff);
    EXPECT_EQ(back->money, 12345);

    // A record saved before the achievement flags existed reads back without them.
    r->achievementFlags = nullptr;
    std::vector<uint8_t> older = BinaryObjectSerializer::ToBytes(r.get());
    back = zaltro::Cast<SaveTableRecord>(BinaryObjectSerializer::FromBytes(older.data(), older.size()));
    EXPECT_EQ(back->achievementFlags.get(), nullptr);
    EXPECT_EQ(back->money, 12345);
    EXPECT_TRUE(back->IsComplete());
}

TEST_F(Slots, FirstSaveWritesTheFileAndLeavesNoBackup)
{
    auto slot = zaltro::New<SaveSlot>(1);
    EXPECT_TRUE(FakeEngine::Logged("Save slot 1: no save yet"));
    EXPECT_EQ(slot->GetSaveTimestamp().get(), nullptr);
    slot->record->money = 77;
    slot->Save();
    EXPECT_TRUE(FakeEngine::Logged("No previous save to back up"));
    EXPECT_TRUE(fs::exists(File("save1")));
    EXPECT_FALSE(fs::exists(File("save1.bak")));
    EXPECT_FALSE(fs::exists(File("save1.tmp")));
    EXPECT_NE(slot->GetSaveTimestamp().get(), nullptr);
    EXPECT_FALSE(slot->IsSaving());

    // A second save replaces the first through the backup.
    slot->record->money = 78;
    slot->Save();
    EXPECT_FALSE(fs::exists(File("save1.bak")));
    EXPECT_EQ(zaltro::New<SaveSlot>(1)->record->money, 78);
}

TEST_F(Slots, SaveDuringASaveReturnsAtOnce)
{
    auto slot = zaltro::New<SaveSlot>(0);
    slot->SetSaving(true);
    slot->Save();
    EXPECT_FALSE(fs::exists(File("save0")));
    EXPECT_TRUE(slot->IsSaving());
}

// An unreadable slot file is kept under its own name and reported; the slot
// starts a new game, and the next save does not touch the kept file.
TEST_F(Slots, DamagedFilesAreKeptAsideAndReported)
{
    auto good = zaltro::New<SaveSlot>(0);
    good->record->money = 5;
    good->Save();
    std::string saved = ReadFile(File("save0"));
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* keptAs;
    };
    const Case cases[] = {
        {"garbage", std::string(40, '\x7f'), "save0.damaged"},
        {"truncated", saved.substr(0, saved.size() / 2), "save0.damaged1"},
        {"empty", "", "save0.damaged2"},
        {"one byte short", saved.substr(0, saved.size() - 1), "save0.damaged3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(File("save0"), c.bytes);
        FakeEngine::log.clear();
        auto slot = zaltro::New<SaveSlot>(0);
        EXPECT_TRUE(FakeEngine::Logged("Save slot 0: the file could not be read", 0));
        EXPECT_TRUE(FakeEngine::Logged(std::string("kept as ") + File(c.keptAs), 0));
        EXPECT_EQ(U(slot->damagedFile), File(c.keptAs));
        EXPECT_EQ(ReadFile(File(c.keptAs)), c.bytes);
        EXPECT_FALSE(fs::exists(File("save0")));
        EXPECT_EQ(slot->record->money, 0);
        slot->Save();
        EXPECT_EQ(ReadFile(File(c.keptAs)), c.bytes);
    }
}

TEST_F(Slots, AnotherClassInTheFileIsDamagedToo)
{
    auto other = zaltro::New<SaveTableRecord::TextList>();
    std::vector<uint8_t> bytes = BinaryObjectSerializer::ToBytes(other.get());
    WriteFile(File("save2"), std::string(bytes.begin(), bytes.end()));
    auto slot = zaltro::New<SaveSlot>(2);
    EXPECT_EQ(U(slot->damagedFile), File("save2.damaged"));
}

// What an interrupted save leaves behind never blocks the next load or save.
TEST_F(Slots, LeftoversOfAnInterruptedSave)
{
    auto slot = zaltro::New<SaveSlot>(0);
    slot->record->money = 1;
    slot->Save();
    std::string one = ReadFile(File("save0"));
    slot->record->money = 2;
    slot->Save();
    std::string two = ReadFile(File("save0"));

    // Killed between moving the slot file to the backup and moving the
    // temporary in: the backup comes back.
    fs::rename(File("save0"), File("save0.bak"));
    WriteFile(File("save0.tmp"), two.substr(0, 10));
    EXPECT_EQ(zaltro::New<SaveSlot>(0)->record->money, 2);
    EXPECT_FALSE(fs::exists(File("save0.tmp")));
    EXPECT_FALSE(fs::exists(File("save0.bak")));

    // Killed before deleting the backup: the slot file is the newer one, and
    // the stale backup does not stop the next save.
    WriteFile(File("save0.bak"), one);
    slot = zaltro::New<SaveSlot>(0);
    EXPECT_EQ(slot->record->money, 2);
    WriteFile(File("save0.bak"), one);
    slot->record->money = 3;
    slot->Save();
    EXPECT_EQ(zaltro::New<SaveSlot>(0)->record->money, 3);
    EXPECT_FALSE(fs::exists(File("save0.bak")));
}

TEST_F(Slots, AFailedSaveKeepsThePreviousSave)
{
    auto slot = zaltro::New<SaveSlot>(0);
    slot->record->money = 10;
    slot->Save();
    std::string before = ReadFile(File("save0"));
    // The temporary file cannot be created where a folder stands.
    fs::create_directory(File("save0.tmp"));
    fs::create_directory(File("save0.tmp/x"));
    slot->record->money = 11;
    EXPECT_THROW(slot->Save(), zaltro::ManagedException);
    EXPECT_FALSE(slot->IsSaving());
    EXPECT_EQ(ReadFile(File("save0")), before);
}

TEST_F(Slots, DeleteAndCloudBytes)
{
    auto slot = zaltro::New<SaveSlot>(0);
    slot->record->money = 42;
    auto bytes = slot->ExportBytes();
    auto other = zaltro::New<SaveSlot>(2);
    other->ImportBytes(bytes);
    EXPECT_EQ(zaltro::New<SaveSlot>(2)->record->money, 42);
    other->DeleteSlotFile(2);
    EXPECT_TRUE(FakeEngine::Logged("Deleted save slot 2"));
    EXPECT_FALSE(fs::exists(File("save2")));
    other->DeleteSlotFile(2);

    // Bytes that are not a record leave the slot's record as it was.
    auto junk = zaltro::Array<uint8_t>::New(8);
    EXPECT_THROW(other->ImportBytes(junk), zaltro::ManagedException);
    EXPECT_EQ(other->record->money, 42);
}

TEST_F(Slots, WithoutAContainerNothingIsReadOrWritten)
{
    FakeEngine::containerPath.clear();
    EXPECT_EQ(U(SaveSlot::GetPath()), "/");
    EXPECT_EQ(SaveSlot::GetSharedContainerPath(System::String::FromUtf8("x")).get(), nullptr);
    // Nothing is read from or written to the file-system root.
    auto slot = zaltro::New<SaveSlot>(0);
    EXPECT_EQ(slot->record->money, 0);
    slot->Save();
    EXPECT_FALSE(slot->IsSaving());
    EXPECT_FALSE(fs::exists("/save0"));
    EXPECT_TRUE(FakeEngine::Logged("No shared container folder", 0));
}
} // namespace
