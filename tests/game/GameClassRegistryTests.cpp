// Every game class's metadata agrees with its C++ layout: declared fields in
// order cover the object, and raw construction leaves nothing but zeroes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zaltro/metadata.h"

// Checks the runtime's class records against the compiled C++ types and against lists written out
// here. The first test walks each Game.dll class and adds up field offsets and sizes; the other
// two look one class up by its full name and compare its members, in order, with expected names
// before looking closer at single entries. Each test calls EnsureClass on a record before it reads
// the record's fields. A field added, renamed or moved in GameState or GameSystem, or a method of
// GameSystem, needs the same change in these lists.
TEST(GameClasses, MetadataCoversTheLayout)
{
    int checked = 0;
    for (zaltro::Class* k : zaltro::CompiledClasses())
    {
        if (!k->image || k->image->fileName != "Game.dll")
            continue;
        zaltro::EnsureClass(k);
        SCOPED_TRACE(k->FullName());
        ++checked;
        // First byte not yet accounted for. A derived class starts where its parent's object ends,
        // so inherited fields are not counted again; without a parent, counting starts at byte 16.
        int32_t at = k->parent ? k->parent->cppSize : 16;
        for (const zaltro::Field* f : k->fields)
        {
            // Static fields take no room in the object, so they must not move the running end.
            if (f->flags & zaltro::FieldAttr::Static)
                continue;
            // References and by-ref fields count as one 8-byte pointer. A value type counts with
            // its own valueSize, and its class goes through EnsureClass before that size is read.
            int32_t size =
                f->type->byRef || !f->type->klass->IsValueType() ? 8 : zaltro::EnsureClass(f->type->klass)->valueSize;
            EXPECT_GE(f->offset, at) << f->name << " is out of order";
            // A gap under 8 bytes passes as alignment padding. After a 4-byte field at 16 the end
            // is 20, and a pointer at 24 leaves 4, which passes; an unregistered pointer between
            // them would push the next field to 32 and leave 12.
            EXPECT_LT(f->offset - at, 8) << "unregistered bytes before " << f->name;
            at = f->offset + size;
        }
        EXPECT_LT(k->cppSize - at, 8) << "unregistered bytes at the end";
        if (k->placementConstruct)
        {
            alignas(16) unsigned char buffer[1024];
            // Has to be fatal and come before the construction: a class larger than 1024 bytes
            // would be built past the end of the buffer.
            ASSERT_LE(size_t(k->cppSize), sizeof(buffer));
            // Cleared first so that padding and members the constructor leaves untouched read as
            // zero; a non-zero byte found below was written by the construction itself.
            std::memset(buffer, 0, sizeof(buffer));
            k->placementConstruct(buffer);
            for (int32_t b = 16; b < k->cppSize; ++b)
                ASSERT_EQ(buffer[b], 0) << "byte " << b;
        }
    }
    // Guards against an empty pass: if the file name filter matched nothing, the loop would check
    // nothing and still succeed.
    EXPECT_GE(checked, 15);
}

// The shared state's scene fields are typed by classes above the base, which
// enter their types from their own files: the class record names each field
// in its place, static, with its class and its address.
TEST(GameClasses, TheSharedStatesSceneFieldsCarryTheClassesTheirFilesEnter)
{
    zaltro::Class* state = nullptr;
    for (zaltro::Class* k : zaltro::CompiledClasses())
        if (k->image && k->image->fileName == "Game.dll" && k->FullName() == "GameState")
            state = k;
    ASSERT_NE(state, nullptr);
    zaltro::EnsureClass(state);
    std::vector<std::string> order;
    for (const zaltro::Field* f : state->fields)
        order.push_back(f->name);
    const std::vector<std::string> expectedOrder = {
        "initialised",   "dragMode",    "battleMode",  "menuCollapsed",  "masterData",  "saveSlot",
        "formula",       "assets",      "gameSystem",  "battlerFactory", "traitRules",  "achievements",
        "storyPlayer",   "soundPlayer", "uiManager",   "languageIndex",  "kindNames",   "kindColours",
        "languageNames", "idBounds",    "paramTableA", "paramTableB",    "paramTableC", "tripleA",
        "tripleB",       "tripleC",     "tripleD"};
    // Whole vectors are compared, so an extra or missing field fails as surely as one out of
    // place.
    EXPECT_EQ(order, expectedOrder);
    const struct
    {
        const char* field;
        const char* className;
    } cases[] = {{"formula", "GameFormula"},
                 {"gameSystem", "GameSystem"},
                 {"battlerFactory", "BattlerFactory"},
                 {"traitRules", "BattlerTraitRules"},
                 {"achievements", "AchievementManager"},
                 {"storyPlayer", "StoryEventPlayer"},
                 {"soundPlayer", "SoundPlayer"},
                 {"uiManager", "UIManager"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        const zaltro::Field* f = zaltro::ClassGetField(state, c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->flags & zaltro::FieldAttr::Static, 0);
        EXPECT_NE(f->staticAddress, nullptr);
        // Fatal, like the next check, since the class name below is read through both pointers; a
        // failure ends the test and leaves the remaining cases unchecked.
        ASSERT_NE(f->type, nullptr);
        ASSERT_NE(f->type->klass, nullptr);
        EXPECT_EQ(f->type->klass->FullName(), c.className);
        EXPECT_FALSE(f->type->byRef);
    }
}

// The game system's members typed by the rooms' classes (the story's pager,
// the yard's work slot records) are entered from those rooms' files: the
// class record still names every field and operation in its place, with the
// rooms' classes as their types.
TEST(GameClasses, TheGameSystemsRoomTypedMembersSitInTheirPlaces)
{
    zaltro::Class* facade = nullptr;
    for (zaltro::Class* k : zaltro::CompiledClasses())
        if (k->image && k->image->fileName == "Game.dll" && k->FullName() == "GameSystem")
            facade = k;
    ASSERT_NE(facade, nullptr);
    zaltro::EnsureClass(facade);
    std::vector<std::string> fields;
    for (const zaltro::Field* f : facade->fields)
        fields.push_back(f->name);
    const std::vector<std::string> expectedFields = {
        "messageWindow", "logLines",    "logColours",    "popupWindow",        "shownPrefab",   "achievementsRef",
        "quitting",      "quitPanel",   "autoRepeat",    "gameSpeed",          "entries",       "keySequence",
        "keyProgress",   "variantFlag", "leadCharacter", "companionCharacter", "effectSpawner", "dragging"};
    EXPECT_EQ(fields, expectedFields);
    std::vector<std::string> methods;
    for (const zaltro::Method* m : facade->methods)
        methods.push_back(m->name);
    const std::vector<std::string> expectedMethods = {".ctor",
                                                      "Start",
                                                      "Update",
                                                      "OnApplicationQuit",
                                                      "Setup",
                                                      "BeginSequence",
                                                      "ToggleView",
                                                      "Quit",
                                                      "ShowPrefab",
                                                      "ResumeStory",
                                                      "StopRoutines",
                                                      "HideGuideWindow",
                                                      "GetText",
                                                      "OpenPopup",
                                                      "AddLogLine",
                                                      "UnlockAchievement",
                                                      "StartValueRoutine",
                                                      "Routine1",
                                                      "Routine2",
                                                      "Routine3",
                                                      "CompleteEntry"};
    EXPECT_EQ(methods, expectedMethods);

    const zaltro::Field* pager = zaltro::ClassGetField(facade, "popupWindow");
    ASSERT_NE(pager, nullptr);
    ASSERT_NE(pager->type, nullptr);
    ASSERT_NE(pager->type->klass, nullptr);
    EXPECT_EQ(pager->type->klass->FullName(), "GuidePager");
    // The mask strips the other flags so that the access value can be compared for equality.
    EXPECT_EQ(pager->flags & zaltro::FieldAttr::AccessMask, zaltro::FieldAttr::Public);

    const zaltro::Field* records = zaltro::ClassGetField(facade, "entries");
    ASSERT_NE(records, nullptr);
    ASSERT_NE(records->type, nullptr);
    ASSERT_NE(records->type->klass, nullptr);
    // The record class is the type argument of the field's generic type; the count is checked
    // first because entry 0 is read next.
    ASSERT_EQ(records->type->klass->typeArguments.size(), 1u);
    ASSERT_NE(records->type->klass->typeArguments[0]->klass, nullptr);
    EXPECT_EQ(records->type->klass->typeArguments[0]->klass->FullName(), "WorkSlotRecord");
    EXPECT_EQ(records->flags & zaltro::FieldAttr::AccessMask, zaltro::FieldAttr::Private);

    const auto open = std::find_if(facade->methods.begin(), facade->methods.end(),
                                   [](const zaltro::Method* m) { return m->name == "OpenPopup"; });
    ASSERT_NE(open, facade->methods.end());
    // The lookup goes by bare name and takes the first match, so the full name with its parameter
    // list pins down which overload was found.
    EXPECT_EQ((*open)->FullName(), "GameSystem::OpenPopup(System.Int32)");
    ASSERT_NE((*open)->returnType, nullptr);
    ASSERT_NE((*open)->returnType->klass, nullptr);
    EXPECT_EQ((*open)->returnType->klass->FullName(), "GuidePager");
    EXPECT_FALSE((*open)->IsStatic());
    EXPECT_NE((*open)->invoker, nullptr);
}
