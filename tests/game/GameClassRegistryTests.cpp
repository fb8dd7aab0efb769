// Every game class's metadata agrees with its C++ layout: declared fields in
// order cover the object, and raw construction leaves nothing but zeroes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zaltro/metadata.h"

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
        int32_t at = k->parent ? k->parent->cppSize : 16;
        for (const zaltro::Field* f : k->fields)
        {
            if (f->flags & zaltro::FieldAttr::Static)
                continue;
            int32_t size =
                f->type->byRef || !f->type->klass->IsValueType() ? 8 : zaltro::EnsureClass(f->type->klass)->valueSize;
            EXPECT_GE(f->offset, at) << f->name << " is out of order";
            EXPECT_LT(f->offset - at, 8) << "unregistered bytes before " << f->name;
            at = f->offset + size;
        }
        EXPECT_LT(k->cppSize - at, 8) << "unregistered bytes at the end";
        if (k->placementConstruct)
        {
            alignas(16) unsigned char buffer[1024];
            ASSERT_LE(size_t(k->cppSize), sizeof(buffer));
            std::memset(buffer, 0, sizeof(buffer));
            k->placementConstruct(buffer);
            for (int32_t b = 16; b < k->cppSize; ++b)
                ASSERT_EQ(buffer[b], 0) << "byte " << b;
        }
    }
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
        ASSERT_NE(f->type, nullptr);
        ASSERT_NE(f->type->klass, nullptr);
        EXPECT_EQ(f->type->klass->FullName(), c.className);
        EXPECT_FALSE(f->type->byRef);
    }
}
