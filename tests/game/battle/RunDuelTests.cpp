// HP changes, damage and heal, and a whole scripted duel on the message
// line with the times of its waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/windows/UIManager.h"
#include "tests/support/game/BattleWorld.h"
#include "ui-library/text/UIText.h"

namespace
{
using battleworld::S;
using battleworld::U;
using IntList = BattleController::IntList;

class RunHitPoints : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Member(3, {100, 20, 20, 0, 20, 0});
        PlaceMember(0, 3, 3);
        StartRun(0);
        C()->StopAllCoroutines();
        target = (*C()->positionObjects)[0];
    }
    Ref<BattleController> C() { return lanes[0].controller; }
    static Ref<BattlerData> Battler(const char* name, int id, int hp, int maxHp, std::initializer_list<int> traits,
                                    bool party = false)
    {
        Ref<BattlerData> b = zaltro::New<BattlerData>();
        b->displayName = S(name);
        b->id = id;
        b->hp = hp;
        (*b->stats)[0] = maxHp;
        b->isPartyMember = party;
        b->traitIds = zaltro::New<IntList>();
        for (int t : traits)
            b->traitIds->Add(t);
        return b;
    }
    // Runs the routine to its end and returns the messages it showed.
    std::vector<std::string> Play(const zaltro::Iterator& routine, double seconds = 4.0)
    {
        std::vector<std::string> shown;
        updates.push_back(
            [&]
            {
                if (shown.empty() || shown.back() != Message(0))
                    shown.push_back(Message(0));
            });
        (*panel->messageLabels)[0]->SetText(S(""));
        C()->Run(routine);
        RunFor(seconds);
        updates.clear();
        if (!shown.empty() && shown.front().empty())
            shown.erase(shown.begin());
        return shown;
    }
    Ref<OrvexEngine::GameObject> target;
};

TEST_F(RunHitPoints, TheChangeClampsAndTrait268MayHoldAtOne)
{
    struct Case
    {
        int hp, delta;
        std::initializer_list<int> traits;
        std::initializer_list<int> draws;
        int after;
    };
    const Case cases[] = {
        {10, -30, {}, {}, 0},  {10, -30, {268}, {49}, 1}, {10, -30, {268}, {50}, 0},
        {90, 30, {}, {}, 100}, {50, -10, {268}, {0}, 40},
    };
    for (const Case& c : cases)
    {
        Ref<BattlerData> b = Battler("B", 1, c.hp, 100, c.traits);
        C()->enemy = b;
        Draw(c.draws);
        Play(C()->HpChangeRoutine(b, c.delta, target), 1.0);
        EXPECT_EQ(b->hp, c.after) << c.hp << " " << c.delta;
    }
}

TEST_F(RunHitPoints, Trait236FollowsTheMissingHpAndBack)
{
    Ref<BattlerData> b = Battler("B", 1, 100, 100, {236, 237});
    (*b->stats)[1] = 40;
    (*b->stats)[4] = 30;
    C()->enemy = b;
    Play(C()->HpChangeRoutine(b, -100, target), 1.0);
    EXPECT_EQ((*b->stats)[1], 160); // (3 x 1 + 1) x 40 / 1
    EXPECT_EQ((*b->stats)[4], 60);  // (1 + 1) x 30 / 1
    b->hp = 0;
    Play(C()->HpChangeRoutine(b, 100, target), 1.0);
    EXPECT_EQ((*b->stats)[1], 40); // 1 x 160 / 4
    EXPECT_EQ((*b->stats)[4], 30); // 1 x 60 / 2
}

TEST_F(RunHitPoints, DamageModifiersCapAndMessages)
{
    struct Case
    {
        const char* what;
        Ref<BattlerData> attacker, target;
        int damage;
        int taken;
        std::string line;
    };
    const Case cases[] = {
        {"the cap", Battler("A", 1, 10, 10, {}), Battler("T", 2, 2000, 2000, {}), 1500, 999, "TT83L0999T84L0"},
        {"trait 205 lifts it", Battler("A", 1, 10, 10, {205}), Battler("T", 2, 2000, 2000, {}), 1500, 1500,
         "TT83L01,500T84L0"},
        {"class 45 on a normal enemy", Battler("A", 45, 10, 10, {}, true), Battler("T", 2, 50, 50, {}), 10, 11,
         "TT83L011T84L0"},
        {"an enemy on class 19", Battler("A", 2, 10, 10, {}), Battler("T", 19, 50, 50, {}, true), 1, 1, "TT83L01T84L0"},
        {"an enemy on class 19 for 10", Battler("A", 2, 10, 10, {}), Battler("T", 19, 50, 50, {}, true), 10, 9,
         "TT83L09T84L0"},
        {"same side: no modifier", Battler("A", 45, 10, 10, {}, true), Battler("T", 19, 50, 50, {}, true), 10, 10,
         "TT83L010T84L0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        C()->enemy = c.target;
        const int before = c.target->hp;
        const auto lines = Play(C()->DamageRoutine(target, c.attacker, c.target, false, c.damage, false), 2.0);
        EXPECT_EQ(before - c.target->hp, c.taken);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
    }
    // A boss takes 10 % less from class 45: (int)(10 x 0.9 + 0.5) = 9.
    Ref<BattlerData> boss = Battler("T", 2, 50, 50, {});
    boss->flagB = true;
    C()->enemy = boss;
    Play(C()->DamageRoutine(target, Battler("A", 45, 10, 10, {}, true), boss, true, 10, false), 2.0);
    EXPECT_EQ(boss->hp, 41);
}

TEST_F(RunHitPoints, ZeroDamageLines)
{
    Ref<BattlerData> self = Battler("S", 4, 50, 50, {});
    C()->enemy = self;
    EXPECT_EQ(Play(C()->DamageRoutine(target, self, self, false, 0, false), 2.0), std::vector<std::string>{"ST129L0"});
    Draw({132});
    EXPECT_EQ(Play(C()->DamageRoutine(target, Battler("S", 5, 1, 1, {}), self, false, 0, false), 2.0),
              std::vector<std::string>{"ST129L0\nST132L0"});
}

// A damage line and a heal line read their number in groups of three by
// the language's mark: 12,345 / 12 345 (a no-break space) / 12.345.
TEST_F(RunHitPoints, DamageAndHealLinesGroupTheirNumberByTheLanguagesMark)
{
    // The floating number over the target reads as the line does.
    GameState::assets->hpNumberPrefab->AddComponent<OrvexEngine::UI::UIText>();
    const auto lastNumber = [&]
    {
        for (int i = C()->spawnedObjects->get_Count() - 1; i >= 0; --i)
            if (Ref<OrvexEngine::UI::UIText> text = (*C()->spawnedObjects)[i]->GetComponent<OrvexEngine::UI::UIText>();
                text != nullptr)
                return U(text->GetText());
        return std::string("(no number)");
    };
    const struct
    {
        int language;
        const char *damage, *heal, *damageNumber, *healNumber;
    } cases[] = {{0, "TT83L012,345T84L0", "TT127L01,500 T314L0", "12,345", "1,500"},
                 {1, "TT83L112\u00a0345T84L1", "TT127L11\u00a0500 T314L1", "12\u00a0345", "1\u00a0500"},
                 {2, "TT83L212.345T84L2", "TT127L21.500 T314L2", "12.345", "1.500"},
                 {3, "TT83L312.345T84L3", "TT127L31.500 T314L3", "12.345", "1.500"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        GameState::languageIndex = c.language;
        Ref<BattlerData> foe = Battler("T", 2, 20000, 20000, {});
        C()->enemy = foe;
        EXPECT_EQ(Play(C()->DamageRoutine(target, Battler("A", 1, 10, 10, {205}), foe, false, 12345, false), 2.0),
                  std::vector<std::string>{c.damage});
        EXPECT_EQ(lastNumber(), c.damageNumber);
        EXPECT_EQ(Play(C()->HealRoutine(target, foe, 1500, false), 2.0), std::vector<std::string>{c.heal});
        EXPECT_EQ(lastNumber(), c.healNumber);
    }
    GameState::languageIndex = 0;
}

TEST_F(RunHitPoints, TheReversalTurnsDamageAndHealOnceEachWay)
{
    Ref<BattlerData> b = Battler("R", 1, 50, 100, {});
    (*b->statusCounters)[34] = 2;
    C()->enemy = b;
    EXPECT_EQ(Play(C()->DamageRoutine(target, Battler("A", 2, 1, 1, {}), b, false, 30, false), 2.0),
              std::vector<std::string>{"RT127L030 T314L0"});
    EXPECT_EQ(b->hp, 80);
    EXPECT_EQ(Play(C()->HealRoutine(target, b, 30, false), 2.0), std::vector<std::string>{"RT83L030T84L0"});
    EXPECT_EQ(b->hp, 50);
}

TEST_F(RunHitPoints, Trait260SavesOnlyALethalBlowWithAKindItem)
{
    struct Case
    {
        int hp, damage;
        bool kind;
        std::initializer_list<int> draws;
        int after;
    };
    const Case cases[] = {{20, 20, true, {29}, 20},
                          {20, 20, true, {30}, 0},
                          {20, 20, false, {0}, 0},
                          {20, 19, true, {0}, 1},
                          {20, 25, true, {0}, 20}};
    for (const Case& c : cases)
    {
        Ref<BattlerData> b = Battler("K", 1, c.hp, 100, {260}, true);
        b->offHandShield = c.kind;
        C()->enemy = b;
        Draw(c.draws);
        const auto lines = Play(C()->DamageRoutine(target, Battler("A", 2, 1, 1, {}), b, false, c.damage, false), 3.0);
        EXPECT_EQ(b->hp, c.after) << c.hp << " " << c.damage;
        if (c.after == c.hp)
        {
            EXPECT_EQ(lines.back(), "KT151L0");
        }
    }
}

TEST_F(RunHitPoints, RevivalOnceAndRegeneration)
{
    Ref<BattlerData> b = Battler("V", 1, 0, 40, {269});
    C()->enemy = b;
    Play(C()->ReviveRoutine(b, target), 3.0);
    EXPECT_EQ(b->hp, 40);
    EXPECT_TRUE(b->flagA);
    b->hp = 0;
    EXPECT_TRUE(Play(C()->ReviveRoutine(b, target), 1.0).empty());
    EXPECT_EQ(b->hp, 0);
    // Maximum 10 with trait 270: (int)(10 x 0.05 + 0.5) = 1.
    Ref<BattlerData> r = Battler("G", 1, 5, 10, {270});
    C()->enemy = r;
    Play(C()->RegenerationRoutine(r, target), 3.0);
    EXPECT_EQ(r->hp, 6);
}

class RunDuel : public RunHitPoints
{
protected:
    void SetUp() override
    {
        battleworld::BattleWorld::SetUp();
        // Stats 100 HP, attack 20, accuracy 20, power 0, defence 20, luck 0; a sword of 10 in hand A.
        Member(3, {100, MemberAttack(), 20, 0, 20, 0});
        SetEquipment(3, 0, {130, 0, 0, 10, 10, 0, 0, 0});
        PlaceMember(0, 3, 7); // every position unit 120: 30 HP, attack 5 + 5, defence 2 + 4
    }
    virtual int MemberAttack() const { return 20; }
    // Starts the run of slot 0, calls `started` once it stands, and returns
    // the message line's texts over the seconds that follow, each once.
    std::vector<std::string> LinesOfRun(double seconds, const std::function<void()>& started = {})
    {
        std::vector<std::string> shown;
        updates.push_back(
            [&]
            {
                if (shown.empty() || shown.back() != Message(0))
                    shown.push_back(Message(0));
            });
        StartRun(0);
        if (started)
            started();
        RunFor(seconds);
        updates.clear();
        return shown;
    }
};

TEST_F(RunDuel, OneScriptedDuelOnTheMessageLine)
{
    // With no draws scripted every roll gives its lowest value: both sides
    // attack, the member wins the initiative (20 against 10), nothing is
    // critical (no luck), every strike lands. The member deals 10 + 20 - 2 - 4
    // = 24 (its power 0 adds nothing), the enemy max(5 + 5 - 0 - 20, 2) = 2.
    std::vector<std::pair<double, std::string>> shown;
    updates.push_back(
        [&]
        {
            if (shown.empty() || shown.back().second != Message(0))
                shown.emplace_back(gameTime, Message(0));
        });
    // The window stack's sign for a unit met for the first time.
    ui->newEntryIndicator = Make("New Entry Sign");
    ui->newEntryIndicator->SetActive(false);
    StartRun(0);
    RunFor(15.0);
    updates.clear();
    EXPECT_TRUE(ui->newEntryIndicator->get_activeSelf()) << "unit 120 is met for the first time";
    // Each line with the time since the line before: the walk 2.5 s, a
    // message 0.8 s, a strike 0.5 s and two sparks 0.2 s apart, the closing
    // 0.5 s pause of a damage line. A finished sequence hands back to the one
    // waiting for it on a later frame, so each gap may run a few frames long.
    const std::vector<std::pair<double, std::string>> expected = {
        {2.5, "<b>Member3</b>T67L0<b>Mon120L0</b>!"},
        {0.8, "<b>Member3</b>T265L0"},
        {1.7, "<b>Mon120L0</b>T83L024T84L0"},
        {1.3, "<b>Mon120L0</b>T265L0"},
        {1.7, "<b>Member3</b>T83L02T84L0"},
        {1.3, "<b>Member3</b>T265L0"}, // the second round
        {1.7, "<b>Mon120L0</b>T83L024T84L0"},
        {1.3, "<b>Member3</b>T70L0<b>Mon120L0</b>."}, // the enemy is beaten (a sentence)
        {0.8, "<b>Mon120L0</b>T71L0"},
        {0.8, "<b>Member3</b>T141L03 × Item620L0"}, // three rare drops (0 < 9)
    };
    std::string all;
    for (const auto& [t, text] : shown)
        all += std::to_string(t) + " " + text + "\n";
    ASSERT_GE(shown.size(), expected.size() + 1) << all;
    EXPECT_EQ(shown[0].second, "T72L0");
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(all);
        EXPECT_EQ(shown[i + 1].second, expected[i].second);
        const double gap = shown[i + 1].first - shown[i].first;
        EXPECT_GE(gap, expected[i].first - 0.02);
        EXPECT_LE(gap, expected[i].first + 0.1);
    }
    EXPECT_EQ(C()->player->hp, 98);
    EXPECT_EQ(C()->rewardPoints, 7);
    EXPECT_EQ(U((*(*Save()->state300a)[120])[0]), "1");
    EXPECT_EQ(U((*(*Save()->state300b)[120])[3]), "1");
    // Unit 120 is each of the five normal enemies: every matching column counts.
    for (int cell = 15; cell <= 19; ++cell)
        EXPECT_EQ(U((*(*Save()->state40)[7])[cell]), "1");
    // The log's line of the win is a sentence: it ends with its full stop.
    std::string log;
    for (int i = 0; i < system->logLines->Count(); ++i)
        log += U((*system->logLines)[i]) + "\n";
    EXPECT_NE(log.find("Member3T276L0<b>Mon120L0</b>.\n"), std::string::npos) << log;
}

// In French the meeting line's exclamation mark stands after a no-break
// space, as French sets it (the duel above shows English keeping it close).
TEST_F(RunDuel, InFrenchTheMeetingLineSetsItsMarkAfterASpace)
{
    GameState::languageIndex = 1;
    const std::vector<std::string> shown = LinesOfRun(3.0);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1], "<b>Member3</b>T67L1<b>Mon120L1</b>\u00a0!");
}

// A foe met in the field is named as a wild creature of its kind, by the
// words of text 26's part 41 between " meets " and its name, and the line
// opens with part 42 (Spanish "¡"); a table without those parts (the
// fixture's own) reads as before, in the tests above.
struct MeetingCase
{
    int language;
    const char* lead;
    const char* open;
    const char* shown;
};

class RunDuelMeeting : public RunDuel, public ::testing::WithParamInterface<MeetingCase>
{
};

TEST_P(RunDuelMeeting, TheMeetingLineNamesTheFoeWithTheLanguagesLeadAndOpening)
{
    const MeetingCase& c = GetParam();
    GameState::languageIndex = c.language;
    // Text 26 with its parts 0 to 40 empty, then the lead and the opening.
    std::string row;
    for (int part = 0; part < 41; ++part)
        row += "|";
    row += std::string(c.lead) + "|" + c.open;
    (*(*GameState::masterData->GetTexts())[26])[c.language] = System::String::FromUtf8(row);
    const std::vector<std::string> shown = LinesOfRun(3.0);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1], c.shown);
}

INSTANTIATE_TEST_SUITE_P(Languages, RunDuelMeeting,
                         ::testing::Values(MeetingCase{0, "a wild ", "", "<b>Member3</b>T67L0a wild <b>Mon120L0</b>!"},
                                           MeetingCase{
                                               1, "un monstre sauvage : ", "",
                                               "<b>Member3</b>T67L1un monstre sauvage : <b>Mon120L1</b>\u00a0!"},
                                           MeetingCase{3, "un monstruo salvaje: ", "¡",
                                                       "¡<b>Member3</b>T67L3un monstruo salvaje: <b>Mon120L3</b>!"}));

class RunDuelFirstBlow : public RunDuel
{
protected:
    // 10 + 26 - 2 - 4 = 30 damage: the whole 30 HP of unit 120 at the first strike.
    int MemberAttack() const override { return 26; }
};

// Spanish opens an exclaimed line with "¡" (text 26's part 42): a battle
// cry (texts 265 to 268, " carga!") after the member's name reads
// "¡Velsin carga!", the meeting line that opens itself keeps one mark, and a
// line that does not exclaim opens with none.
TEST_F(RunDuelFirstBlow, InSpanishAnExclaimedLineOpensWithItsMark)
{
    GameState::languageIndex = 3;
    std::string row;
    for (int part = 0; part < 42; ++part)
        row += "|";
    row += "\u00a1";
    Ref<MasterTables::Table> texts = GameState::masterData->GetTexts();
    (*(*texts)[26])[3] = System::String::FromUtf8(row);
    for (int id = 265; id <= 268; ++id)
        (*(*texts)[id])[3] = System::String::FromUtf8(" carga!");
    const std::vector<std::string> shown = LinesOfRun(8.0);
    std::string all;
    for (const std::string& line : shown)
        all += line + "\n";
    ASSERT_GE(shown.size(), 4u) << all;
    EXPECT_EQ(shown[1], "\u00a1<b>Member3</b>T67L3<b>Mon120L3</b>!") << all;
    EXPECT_EQ(shown[2], "\u00a1<b>Member3</b> carga!") << all;
    EXPECT_EQ(shown[3], "<b>Mon120L3</b>T83L330T84L3") << all;
}

// An enemy knocked out by the round's first action never takes its own: no
// enemy attack line, and the member keeps all of its HP.
TEST_F(RunDuelFirstBlow, AnEnemyKnockedOutByTheFirstActionNeverActs)
{
    const std::vector<std::string> shown = LinesOfRun(8.0);
    const std::vector<std::string> expected = {
        "T72L0",
        "<b>Member3</b>T67L0<b>Mon120L0</b>!",
        "<b>Member3</b>T265L0",
        "<b>Mon120L0</b>T83L030T84L0",
        "<b>Member3</b>T70L0<b>Mon120L0</b>.",
    };
    std::string all;
    for (const std::string& line : shown)
        all += line + "\n";
    ASSERT_GE(shown.size(), expected.size()) << all;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << all;
    for (const std::string& line : shown)
        EXPECT_NE(line, "<b>Mon120L0</b>T265L0") << all;
    EXPECT_EQ(C()->player->hp, 100);
}
} // namespace

namespace
{
// A member with nothing in either hand makes no strike; against a foe whose
// blows cannot land (status 24 on the member here, as the guided foe's blows
// never land) neither HP would ever move. After ten such rounds in a row
// the member turns back home, so the run ends.
class RunDuelUnarmed : public RunDuel
{
protected:
    void SetUp() override
    {
        battleworld::BattleWorld::SetUp();
        Member(3, {100, 20, 20, 0, 20, 0}); // no equipment row: both hands empty
        PlaceMember(0, 3, 7);
    }
};

TEST_F(RunDuelUnarmed, AFightNeitherSideCanWinEndsWithTheMemberTurningBack)
{
    // No blow lands on the member.
    const std::vector<std::string> shown = LinesOfRun(200.0, [&] { (*C()->player->statusCounters)[24] = 1000; });
    std::string all;
    for (const std::string& line : shown)
        all += line + "\n";
    const std::string emptyHands = "<b>Member3</b>T68L0";
    const std::string turnsBack = "<b>Member3</b>T175L0";
    const auto back = std::find(shown.begin(), shown.end(), turnsBack);
    ASSERT_NE(back, shown.end()) << all;
    // Ten empty-handed rounds, then the member goes home: no eleventh.
    EXPECT_EQ(std::count(shown.begin(), back, emptyHands), 10) << all;
    EXPECT_EQ(std::count(back, shown.end(), emptyHands), 0) << all;
    EXPECT_EQ(C()->player->hp, 100);
    EXPECT_TRUE((*C()->menu->showResult)[0]) << all;
    // The run is over, as after a defeat: the gate's tap takes its result.
    EXPECT_EQ(C()->slot->progress, 1.0f) << all;
}
} // namespace
