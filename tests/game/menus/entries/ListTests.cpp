// The entry list and its rows: which rows a tab shows and in what order,
// what each row shows for entries and offers, the offers' countdown, the
// action button, the details window and the reward list sorter.

#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "game/core/entries/EntryKeys.h"
#include "game/core/entries/EntryRules.h"
#include "game/menus/entries/RewardListSorter.h"
#include "tests/support/game/EntriesWorld.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventDispatch.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::EventsBegun;
using gameworld::S;
using gameworld::U;

System::DateTime s_now;
System::DateTime FixedNow()
{
    return s_now;
}

class EntryList : public entriestest::EntriesWorld
{
protected:
    void SetUp() override
    {
        EntriesWorld::SetUp();
        BuildList();
        s_now = System::DateTime::New(2027, 1, 2, 10, 0, 0, System::DateTimeKind::Local);
        EntryRules::clock = &FixedNow;
    }
    void Unlock(std::initializer_list<int> ids)
    {
        for (int id : ids)
            (*Save()->counts350)[id] = 1;
    }
    // Offer A (or B) as drawn: unclaimed, icon 105, its texts, stamped at 10:00.
    void SetOffer(int offer, const char* requirement, const char* reward = "C300", int claimed = 0)
    {
        const OfferKeys::Keys& keys = OfferKeys::kOffers[offer];
        FakeEngine::prefs[keys.claimed] = claimed;
        FakeEngine::prefs[keys.icon] = 105;
        E().stringPrefs[keys.requirement] = requirement;
        E().stringPrefs[keys.reward] = reward;
        E().stringPrefs[keys.stamp] = "1/2/2027 10:00:00 AM";
    }
    Ref<EntryRowView> Only()
    {
        EXPECT_EQ(list->rows->Count(), 1);
        return Rows().at(0);
    }
    std::vector<std::string> Window()
    {
        Ref<MessageWindow> w = messageWindow->GetComponent<MessageWindow>();
        return {Text(w->titleText), Text(w->bodyText), Text(w->footerText)};
    }
};

TEST_F(EntryList, ATabListsAvailableEntriesFirstAndStopsAtOneWithoutRequirement)
{
    // Tab 4: 40 (C50) and 43 (C10) are met with 60 money; 41 (C5000) is not;
    // 42 has no requirement text and ends the list before 44.
    Unlock({40, 41, 42, 43, 44});
    Save()->money = 60;
    scrollbarObject->SetActive(false);
    scrollbarObject->GetComponent<OrvexEngine::UI::UIScrollbar>()->SetValue(0.25f);
    list->ShowCategory(4);
    EXPECT_EQ(Ids(), (std::vector<int>{40, 43, 41}));
    // The list ended early: the scrollbar keeps its state; rows were shown,
    // so the empty tab's note stays hidden.
    EXPECT_FALSE(scrollbarObject->get_activeSelf());
    EXPECT_FALSE(emptyNote->get_activeSelf());
    EXPECT_EQ(scrollbarObject->GetComponent<OrvexEngine::UI::UIScrollbar>()->GetValue(), 1.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Interactable((*list->tabButtons)[i]), i != 4) << i;
    EXPECT_TRUE(Interactable(Rows()[0]->actionButton));
    EXPECT_FALSE(Interactable(Rows()[2]->actionButton));
}

TEST_F(EntryList, TheScrollbarShowsFromTwoRowsAndAnEmptyTabSaysSo)
{
    struct Case
    {
        int category;
        std::vector<int> ids;
        bool scrollbar;
    };
    // Tab 5: 46 (an unknown letter, met) before 45 (C9000); tab 3 one row;
    // tab 0 none unlocked.
    for (const Case& c : {Case{5, {46, 45}, true}, Case{3, {27}, false}, Case{0, {}, false}})
    {
        SetUp();
        Unlock({45, 46, 27});
        scrollbarObject->SetActive(!c.scrollbar);
        list->ShowCategory(c.category);
        EXPECT_EQ(Ids(), c.ids) << c.category;
        EXPECT_EQ(scrollbarObject->get_activeSelf(), c.scrollbar) << c.category;
        // A tab with no task says so.
        EXPECT_EQ(emptyNote->get_activeSelf(), c.ids.empty()) << c.category;
        TearDown();
    }
}

// The list stands in a view that scrolls it (1030 x 476) as the view's
// content, hung from the view's top. Its rows (104 high, 4 apart) hang from
// the list's top edge, row k's foot at -(k + 1) x 108, and the list grows to
// hold them all: the seven rows of tab 8 make it 7 x 108 = 756 high; a
// single row leaves it at the view's height. Each rebuild shows the list's
// start (it was scrolled 90 down).
TEST_F(EntryList, TheListGrowsToHoldItsRowsFromItsTopInTheViewThatScrollsIt)
{
    namespace Rects = OrvexEngine::UI::RectGeometry;
    auto rect = [](const char* name, Ref<GameObject> parent, OrvexEngine::Vector2 anchor, OrvexEngine::Vector2 size)
    {
        ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
        Ref<GameObject> go = Ref<GameObject>(
            reinterpret_cast<GameObject*>(GetOrCreateScriptingWrapper(reinterpret_cast<::Object*>(native))));
        if (parent.get())
            go->get_transform()->SetParent(parent->get_transform(), false);
        Rects::SetAnchorMin(go->get_transform(), anchor);
        Rects::SetAnchorMax(go->get_transform(), anchor);
        Rects::SetPivot(go->get_transform(), anchor);
        Rects::SetSizeDelta(go->get_transform(), size);
        return go;
    };
    Ref<GameObject> view = rect("View", nullptr, {0, 0}, {1030, 476});
    Ref<GameObject> content = rect("Content", view, {0, 1}, {1030, 476});
    // The fixture's row, its parts moved onto a row that has a rectangle.
    Ref<GameObject> row = rect("Rect Row", nullptr, {0, 0}, {1030, 104});
    Ref<EntryRowView> source = rowPrefab->GetComponent<EntryRowView>(), rowView = row->AddComponent<EntryRowView>();
    for (Ref<OrvexEngine::UI::UIText> EntryRowView::*text :
         {&EntryRowView::titleText, &EntryRowView::descriptionText, &EntryRowView::rewardText, &EntryRowView::countText,
          &EntryRowView::timerText})
    {
        (source.get()->*text)->get_transform()->SetParent(row->get_transform(), false);
        rowView.get()->*text = source.get()->*text;
    }
    for (auto part : {source->iconImage->get_transform(), source->actionButton->get_transform()})
        part->SetParent(row->get_transform(), false);
    rowView->iconImage = source->iconImage;
    rowView->actionButton = source->actionButton;
    Ref<EntryListView> scrolled = content->AddComponent<EntryListView>();
    scrolled->rowPrefab = row;
    scrolled->panel = panel;
    scrolled->scrollbarObject = scrollbarObject;
    scrolled->emptyNote = emptyNote;
    scrolled->tabButtons = list->tabButtons;
    const struct
    {
        int category;
        int rows;
        float height;
    } cases[] = {{8, 7, 756.f}, {3, 1, 476.f}};
    Unlock({60, 61, 62, 63, 64, 65, 66, 27});
    for (const auto& c : cases)
    {
        Rects::SetAnchoredPosition(content->get_transform(), {0, 90});
        scrolled->ShowCategory(c.category);
        ASSERT_EQ(scrolled->rows->Count(), c.rows) << c.category;
        EXPECT_EQ(Rects::SizeOf(content->get_transform(), 1), c.height) << c.category;
        EXPECT_EQ(Rects::AnchoredPosition(content->get_transform()).y, 0.f) << c.category;
        for (int k = 0; k < c.rows; ++k)
        {
            Ref<OrvexEngine::Transform> placed = (*scrolled->rows)[k]->get_transform();
            EXPECT_EQ(Rects::AnchorMin(placed).y, 1.f) << k;
            EXPECT_EQ(Rects::AnchoredPosition(placed).y, -108.f * float(k + 1)) << k;
        }
    }
}

TEST_F(EntryList, TheOffersComeFirstOnTabOneFromStoryStep51)
{
    (*Save()->flags1001)[130] = true;
    for (int step : {50, 51})
    {
        Save()->storyStep = step;
        list->ShowCategory(1);
        EXPECT_EQ(Ids(), step == 50 ? std::vector<int>{} : (std::vector<int>{-1, -2})) << step;
    }
    // Neither offer had been drawn: the rows drew them.
    EXPECT_EQ(Pref(OfferKeys::kOffers[0].requirement), "W130@N1");
    EXPECT_EQ(Pref(OfferKeys::kOffers[1].requirement), "W130@N5");
    EXPECT_TRUE(scrollbarObject->get_activeSelf());
}

TEST_F(EntryList, ADamagedEntryIsLeftOutAndTheListGoesOn)
{
    // 47's category is not a number, 49's requirement "C1x" is not one, 55's
    // reward "Cx" is not and neither is 56's character "k".
    Unlock({40, 47, 49, 52, 55, 56});
    Save()->money = 60;
    list->ShowCategory(6);
    EXPECT_EQ(Ids(), std::vector<int>{52});
    for (int id : {47, 49, 55, 56})
        EXPECT_TRUE(FakeEngine::Logged("Entry " + std::to_string(id) + " is left out", 0)) << id;
    list->ShowCategory(4);
    EXPECT_EQ(Ids(), std::vector<int>{40});
}

TEST_F(EntryList, AnEntryRowShowsItsTextsPerLanguage)
{
    struct Case
    {
        int language;
        int entry;
        const char *title, *description, *count, *reward;
        bool member = false;
        int money = 60;
    };
    // Entry 43 (character 7, C10); entry 40 (character 3) with every reward
    // letter: the named pieces in order, then 180, 184 and text 185 before
    // the name of the piece the task teaches (R130). With member 3
    // in the party its growth names him, as the completion message does
    // (English joins the words with a space).
    const Case cases[] = {
        {2, 43, "Name7L2 - Sub43L2", "Desc43L2", "60 / 10", "T183L2 5 G"},
        {0, 40, "Name3L0 - Sub40L0", "Desc40L0", "60 / 50",
         "T183L0 5 G, T186L0, Item5 ×2, T284L0, T180L0, T184L0, T185L0Item130"},
        {0, 40, "Name3L0 - Sub40L0", "Desc40L0", "60 / 50",
         "T183L0 5 G, Member3 T186L0, Item5 ×2, T284L0, T180L0, T184L0, T185L0Item130", true},
        {1, 40, "Name3L1 - Sub40L1", "Desc40L1", "60 / 50",
         "T183L1 5 G, Member3T186L1, Item5_fr ×2, T284L1, T180L1, T184L1, T185L1Item130_fr", true},
        // Two pieces taught: one "unlocks: " before both names, as a list reads.
        {0, 57, "Name3L0 - Sub57L0", "Desc57L0", "60 / 10", "T183L0 T185L0Item130, Item131"},
        {1, 57, "Name3L1 - Sub57L1", "Desc57L1", "60 / 10", "T183L1 T185L1Item130_fr, Item131_fr"},
        // What the player has, grouped in threes by the language's mark.
        {2, 43, "Name7L2 - Sub43L2", "Desc43L2", "1.234.567 / 10", "T183L2 5 G", false, 1234567},
        {0, 43, "Name7L0 - Sub43L0", "Desc43L0", "625,711 / 10", "T183L0 5 G", false, 625711},
    };
    for (const Case& c : cases)
    {
        SetUp();
        GameState::languageIndex = c.language;
        Save()->money = c.money;
        if (c.member)
            SetMember(3, {1, 1, 1, 1, 1, 1});
        Unlock({c.entry});
        list->ShowCategory(4);
        Ref<EntryRowView> row = Only();
        EXPECT_EQ(Text(row->titleText), c.title);
        EXPECT_EQ(Text(row->descriptionText), c.description);
        EXPECT_EQ(Text(row->countText), c.count);
        EXPECT_EQ(Text(row->rewardText), c.reward);
        EXPECT_FALSE(row->timerText->get_gameObject()->get_activeSelf());
        EXPECT_EQ(IconOf(row), c.entry == 43 ? 7 : 3);
        GameState::languageIndex = 0;
        TearDown();
    }
}

TEST_F(EntryList, AnEntryOfCharacterZeroShowsThePortraitOfTheOtherCharacter)
{
    for (auto [chosen, sprite] : {std::pair{0, 1}, {1, 0}, {2, 1}})
    {
        SetUp();
        Save()->valueE = chosen;
        Unlock({27});
        list->ShowCategory(3);
        EXPECT_EQ(IconOf(Only()), sprite) << chosen;
        TearDown();
    }
}

TEST_F(EntryList, OfferRowsShowTheirUnitConditionsAndCounts)
{
    struct Case
    {
        const char* name;
        int offer;
        int language;
        const char* requirement;
        std::vector<std::array<int, 4>> units; // id, elements 4, 5, 7
        const char *description, *count;
        bool enabled;
    };
    const Case cases[] = {
        {"A one match",
         0,
         0,
         "W130@N1@M2",
         {{130, 0, 2, 0}, {130, 0, 1, 0}},
         "T299L0T306L0\"Item130\"T302L0T6L0.",
         "1 / 1",
         true},
        {"A none", 0, 0, "W130@N1@M2", {{130, 0, 1, 0}}, "T299L0T306L0\"Item130\"T302L0T6L0.", "0 / 1", false},
        // Unit 700 is not below the bound 660: texts 301 and 304; 357 in language 3.
        // The element follows the name with no comma; every language ends with a full stop,
        // and frames the name in its own quotation marks (Spanish and French guillemets).
        {"A language 3",
         0,
         3,
         "W700@N1@A5@I7",
         {{700, 5, 0, 7}},
         "T299L3T306L3\u00abItem700_es\u00bb, T301L35T357L3, T304L37T357L3.",
         "1 / 1",
         true},
        // German frames the name in its low-high marks.
        {"A language 2", 0, 2, "W130@N1", {{130, 0, 0, 0}}, "T299L2T306L2\u201eItem130_de\u201c.", "1 / 1", true},
        // 3 needed, 2 match: 358 after each condition in language 1.
        {"B two of three",
         1,
         1,
         "W300@N3@A10@M1",
         {{300, 10, 1, 0}, {300, 12, 1, 0}, {300, 9, 1, 0}},
         "T299L13T88L1\u00ab\u00a0Item300L1\u00a0\u00bb, T300L110T358L1T302L1T5L1T358L1.",
         "2 / 3",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        GameState::languageIndex = c.language;
        SetOffer(c.offer, c.requirement);
        for (const auto& u : c.units)
            AddUnit(u[0], u[1], u[2], u[3]);
        Save()->storyStep = 51;
        list->ShowCategory(1);
        Ref<EntryRowView> row = Rows().at(size_t(c.offer));
        EXPECT_EQ(Text(row->titleText), "T298L" + std::to_string(c.language));
        EXPECT_EQ(Text(row->descriptionText), c.description);
        EXPECT_EQ(Text(row->countText), c.count);
        EXPECT_EQ(Interactable(row->actionButton), c.enabled);
        EXPECT_EQ(Text(row->rewardText), "T183L" + std::to_string(c.language) + " 300 G");
        EXPECT_EQ(IconOf(row), 105);
        EXPECT_TRUE(row->timerText->get_gameObject()->get_activeSelf());
        GameState::languageIndex = 0;
        TearDown();
    }
}

// The gaps a language leaves after a number (texts 357 and 358, a space) do
// not stand before a comma, beside the element's words or before the full
// stop: one space between words.
TEST_F(EntryList, AnOffersSentenceKeepsOneSpaceBetweenItsWords)
{
    struct Case
    {
        int offer, language;
        const char *requirement, *description;
    };
    const Case cases[] = {
        {1, 1, "W300@N3@A10@M1",
         "T299L13T88L1\u00ab\u00a0Item300L1\u00a0\u00bb, de puissance au moins 10 de l'élément T5L1."},
        {0, 3, "W700@N1@A5@I7", "T299L3T306L3\u00abItem700_es\u00bb, con fuerza al menos 5, con espíritu al menos 7."},
    };
    Ref<MasterTables::Table> texts = GameState::masterData->GetTexts();
    auto set = [&](int id, int language, const char* text)
    { (*texts)[id]->set_Item(language, System::String::FromUtf8(text)); };
    set(357, 3, " ");
    set(358, 1, " ");
    set(302, 1, " de l'élément ");
    set(300, 1, "de puissance au moins ");
    set(301, 3, "con fuerza al menos ");
    set(304, 3, "con espíritu al menos ");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requirement);
        GameState::languageIndex = c.language;
        SetOffer(c.offer, c.requirement);
        Save()->storyStep = 51;
        list->ShowCategory(1);
        EXPECT_EQ(Text(Rows().at(size_t(c.offer))->descriptionText), c.description);
    }
    GameState::languageIndex = 0;
}

TEST_F(EntryList, AClaimedOfferShowsOnlyItsClaim)
{
    SetOffer(0, "W130@N1", "C300", 1);
    AddUnit(130, 0, 0, 0);
    Save()->storyStep = 51;
    list->ShowCategory(1);
    Ref<EntryRowView> row = Rows().at(0);
    EXPECT_EQ(Text(row->titleText), "T298L0");
    EXPECT_EQ(Text(row->descriptionText), "T308L0");
    EXPECT_EQ(Text(row->countText), "");
    EXPECT_EQ(Text(row->rewardText), "");
    EXPECT_EQ(IconOf(row), 105);
    EXPECT_FALSE(Interactable(row->actionButton));
}

TEST_F(EntryList, TheCountdownRunsToANewOffer)
{
    SetOffer(0, "W130@N1");
    SetOffer(1, "W130@N5");
    (*Save()->flags1001)[300] = true;
    Save()->storyStep = 51;
    list->ShowCategory(1);
    Ref<EntryRowView> a = Rows().at(0), b = Rows().at(1);
    struct Case
    {
        int minutes, seconds;
        int claimedA;
        const char *timerA, *timerB;
    };
    const Case cases[] = {
        {2, 30, 0, "T305L02:30", "T305L027:30"},
        {4, 59, 1, "T307L00:01", "T305L025:01"},
    };
    for (const Case& c : cases)
    {
        s_now = System::DateTime::New(2027, 1, 2, 10, c.minutes, c.seconds, System::DateTimeKind::Local);
        FakeEngine::prefs[OfferKeys::kOffers[0].claimed] = c.claimedA;
        a->Setup();
        b->Setup();
        EXPECT_EQ(Text(a->timerText), c.timerA);
        EXPECT_EQ(Text(b->timerText), c.timerB);
    }
    // Past five minutes offer A is drawn anew (unit 300, icon 133) and shown
    // unclaimed with a fresh countdown; offer B runs on.
    s_now = System::DateTime::New(2027, 1, 2, 10, 5, 1, System::DateTimeKind::Local);
    FakeEngine::ints.assign({133, 0, 150, 0});
    a->Setup();
    b->Setup();
    EXPECT_EQ(Pref(OfferKeys::kOffers[0].requirement), "W300@N1");
    EXPECT_EQ(Pref(OfferKeys::kOffers[0].stamp), "1/2/2027 10:05:01 AM");
    EXPECT_EQ(FakeEngine::prefs[OfferKeys::kOffers[0].claimed], 0);
    EXPECT_EQ(IconOf(a), 133);
    EXPECT_EQ(Text(a->descriptionText), "T299L0T306L0\"Item300L0\".");
    EXPECT_EQ(Text(a->timerText), "T305L05:00");
    EXPECT_EQ(Text(b->timerText), "T305L024:59");
    EXPECT_EQ(Pref(OfferKeys::kOffers[1].requirement), "W130@N5");
}

TEST_F(EntryList, ADamagedOfferIsDrawnAnew)
{
    struct Case
    {
        const char* name;
        const char* requirement;
        const char* stamp;
    };
    for (const Case& c : {Case{"stamp", "W130@N1", "yesterday"}, Case{"requirement", "Wx@N1", nullptr}})
    {
        SCOPED_TRACE(c.name);
        SetUp();
        SetOffer(0, c.requirement);
        if (c.stamp)
            E().stringPrefs[OfferKeys::kOffers[0].stamp] = c.stamp;
        (*Save()->flags1001)[300] = true;
        Save()->storyStep = 51;
        FakeEngine::ints.assign({133, 0, 150, 0});
        list->ShowCategory(1);
        Ref<EntryRowView> a = Rows().at(0);
        a->Setup();
        EXPECT_EQ(Pref(OfferKeys::kOffers[0].requirement), "W300@N1");
        EXPECT_EQ(Pref(OfferKeys::kOffers[0].stamp), "1/2/2027 10:00:00 AM");
        EXPECT_EQ(Text(a->timerText), "T305L05:00");
        EXPECT_EQ(Text(a->descriptionText), "T299L0T306L0\"Item300L0\".");
        TearDown();
    }
}

TEST_F(EntryList, TheActionAppliesTheEntryOrStartsItsStory)
{
    // Entry 30 has story event 5: the event starts, the list closes, nothing is applied.
    Unlock({30, 27});
    Save()->money = 60;
    list->ShowCategory(3);
    listWindow->SetActive(true);
    panel->SetActive(true);
    Ref<EntryRowView> story = Rows().at(1);
    ASSERT_EQ(story->entryId, 30);
    story->Execute();
    EXPECT_EQ(EventsBegun(), std::vector<int>{5});
    EXPECT_EQ(list->rows->Count(), 0);
    EXPECT_FALSE(panel->get_activeSelf());
    EXPECT_FALSE(listWindow->get_activeSelf());
    EXPECT_EQ((*Save()->counts350)[30], 1);
    EXPECT_EQ(Save()->money, 60);
    // Entry 27 (C50, gives 5) is applied and the tab is rebuilt without it.
    list->ShowCategory(3);
    ASSERT_EQ(Rows().at(0)->entryId, 27);
    Rows().at(0)->Execute();
    EXPECT_EQ(Save()->money, 15);
    EXPECT_EQ((*Save()->counts350)[27], 2);
    EXPECT_EQ(Ids(), std::vector<int>{30});
    EXPECT_EQ(list->category, 3);
}

// A tap on a row's unlit action says what the task still lacks: its count
// so far and what is left (text 26's part 74), or, for a task that counts
// nothing, that its description says what it waits for (part 75). A lit
// action's press says nothing.
TEST_F(EntryList, ATapOnAnUnlitActionSaysWhatTheTaskStillLacks)
{
    using namespace OrvexEngine::EventSystems;
    Ref<MasterTables::TextList> top = (*GameState::masterData->GetTexts())[26];
    // Parts 0 to 73 empty, then parts 74 and 75.
    std::string row;
    for (int part = 0; part < 74; ++part)
        row += "|";
    row += "{0} of {1} so far, {2} to go|waits for its description|76";
    top->set_Item(0, S(row.c_str()));
    Unlock({21, 41, 43, 61});
    Save()->money = 18;
    (*Save()->counts1002)[5] = 1;
    const struct
    {
        int category, entry;
        const char* body; // "": no window
    } cases[] = {
        // C5000 with 18 G: 5000 - 18 = 4982 to go, grouped as the row's count.
        {4, 41, "18 of 5,000 so far, 4,982 to go"},
        // G5@x3 with one of item 5 in stock: 3 - 1 = 2 to go.
        {0, 21, "1 of 3 so far, 2 to go"},
        // Z1 (a story state not reached) counts nothing.
        {8, 61, "waits for its description"},
        // C10 with 18 G is met: its action is lit and does its own work.
        {4, 43, ""},
    };
    Ref<PointerEventRecord> press = zaltro::New<PointerEventRecord>(nullptr);
    press->pointerButton = PointerButton::Left;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        messageWindow->SetActive(false);
        list->ShowCategory(c.category);
        Ref<EntryRowView> shown;
        for (const Ref<EntryRowView>& r : Rows())
            if (r->entryId == c.entry)
                shown = r;
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(Interactable(shown->actionButton), std::string(c.body).empty());
        EventDispatch::SendToObject<PressListener>(shown->actionButton->get_gameObject(), press,
                                                   EventDispatch::pressHandler());
        if (std::string(c.body).empty())
        {
            EXPECT_FALSE(messageWindow->get_activeSelf());
            continue;
        }
        ASSERT_TRUE(messageWindow->get_activeSelf());
        EXPECT_EQ(Window(), (std::vector<std::string>{"T47L0", c.body, "T18L0"}));
    }
}

TEST_F(EntryList, ClaimingAnOfferPaysItAndShowsItClaimed)
{
    SetOffer(0, "W130@N1", "C300");
    SetOffer(1, "W130@N5");
    AddUnit(130, 0, 0, 0);
    Save()->storyStep = 51;
    list->ShowCategory(1);
    Rows().at(0)->Execute();
    EXPECT_EQ(FakeEngine::prefs[OfferKeys::kOffers[0].claimed], 1);
    EXPECT_EQ(Save()->money, 300);
    EXPECT_EQ(Save()->stateList->Count(), 0);
    EXPECT_EQ(Text(Rows().at(0)->descriptionText), "T308L0");
    EXPECT_FALSE(Interactable(Rows().at(0)->actionButton));
}

TEST_F(EntryList, TheDetailsTellWhereTheThingIsFound)
{
    struct Case
    {
        const char* name;
        int entry;
        const char* offerRequirement;
        bool obtained;
        std::vector<std::string> window; // empty: no window
    };
    const Case cases[] = {
        // Counter 150 stands in columns 5 and 24 of area 6 and column 7 of area 9.
        {"K", 24, nullptr, false, {"T354L0", "Area6L0: T37L0\nArea6L0: T37L0\nArea9L0: T36L0", "T18L0"}},
        // Item 300: areas 2 (twice in a row, once) and 33, units 50, 120 and
        // 150, its kind 1 and the obtained line.
        {"G",
         31,
         nullptr,
         false,
         {"T354L0",
          "Area2L0: T37L0\nArea33L0: T350L0\nMon50L0: T37L0 / T35L0 / T36L0\nMon120L0: T37L0 / T38L0\nMon150L0: "
          "T37L0 / T38L0\nKind1L0\n(T356L0)",
          "T18L0"}},
        {"G obtained", 31, nullptr, true, {}},
        // Item 301 is found in areas 12 and 13, one place at two times: one
        // line names the place once with both times.
        {"G at one place", 34, nullptr, false, {"T354L0", "Area12L0: T35L0 / T36L0\nKind1L0\n(T356L0)", "T18L0"}},
        // Item 5 is found nowhere.
        {"G nowhere", 21, nullptr, false, {"T354L0", "\nKind1L0\n(T356L0)", "T18L0"}},
        {"S", 32, nullptr, false, {"T56L0", "Item450L0", "T18L0"}},
        {"S without a link", 33, nullptr, false, {}},
        {"offer of kind 1", -1, "W300@N1", false, {"Item300L0", "Kind1L0", "T18L0"}},
        // A task of the town's news (Z) asks for no thing: its window, titled
        // by the task, says what it waits for, the task's own description; a
        // trader's piece (W) is titled by the piece's name.
        {"Z", 60, nullptr, false, {"Sub60L0", "Desc60L0", "T18L0"}},
        {"Z of another condition", 65, nullptr, false, {"Sub65L0", "Desc65L0", "T18L0"}},
        {"offer of no kind", -1, "W351@N1", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        (*Save()->flags1001)[300] = c.obtained;
        Ref<EntryRowView> row = rowPrefab->GetComponent<EntryRowView>();
        row->entryId = c.entry;
        if (c.offerRequirement)
            SetOffer(0, c.offerRequirement);
        row->ShowDetails();
        if (std::string(c.name) == "G obtained")
        {
            EXPECT_EQ(Window()[1].substr(Window()[1].size() - 8), "(T355L0)");
        }
        else if (c.window.empty())
        {
            EXPECT_FALSE(messageWindow->get_activeSelf());
        }
        else
        {
            EXPECT_TRUE(messageWindow->get_activeSelf());
            EXPECT_EQ(Window(), c.window);
        }
        TearDown();
    }
    // French sets its colon off by a no-break space: "Area6L1 : T37L1".
    SetUp();
    GameState::languageIndex = 1;
    Ref<EntryRowView> row = rowPrefab->GetComponent<EntryRowView>();
    row->entryId = 24;
    row->ShowDetails();
    EXPECT_EQ(Window()[1], "Area6L1\u00a0: T37L1\nArea6L1\u00a0: T37L1\nArea9L1\u00a0: T36L1");
    row->entryId = 31;
    row->ShowDetails();
    EXPECT_EQ(Window()[1].rfind("Area2L1\u00a0: T37L1\nArea33L1\u00a0: T350L1\nMon50L1\u00a0: T37L1 / T35L1", 0), 0u)
        << Window()[1];
}

TEST_F(EntryList, TheRewardListIsSortedByNameSecondNameAndNumber)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> order; // cell 1 of each row after sorting
    };
    const Case cases[] = {
        // By cell 0, then 5, then 4 as a number (9 before 10); 4 and 5 are
        // equal in all three and keep their order.
        {"keys",
         {{"b", "1", "0", "0", "10", "x"},
          {"a", "2", "0", "0", "9", "y"},
          {"a", "3", "0", "0", "10", "x"},
          {"a", "4", "0", "0", "9", "x"},
          {"a", "5", "0", "0", "9", "x"}},
         {"4", "5", "3", "2", "1"}},
        {"short row", {{"b", "1", "0", "0", "1", "x"}, {"a", "2", "0", "0", "1"}}, {"1", "2"}},
        {"not a number", {{"b", "1", "0", "0", "1", "x"}, {"a", "2", "0", "0", "ten", "x"}}, {"1", "2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& cells : c.rows)
            Save()->stateList->Add(Row(cells));
        Ref<RewardListSorter> sorter = Make("Sorter")->AddComponent<RewardListSorter>();
        sorter->rewardWindow = Make("Reward Window")->AddComponent<entriestest::TestRewardWindow>();
        sorter->Setup();
        std::vector<std::string> order;
        for (int i = 0; i < Save()->stateList->Count(); ++i)
            order.push_back(U((*(*Save()->stateList)[i])[1]));
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(entriestest::WindowPagesShown(), std::vector<int>{0});
        TearDown();
    }
}
} // namespace
