/*
 * Builds the state of a new game, checks that a record has everything the game indexes, and
 * registers the fields with the runtime under their names. The constructor and the check repeat
 * the same array lengths, so a length changed in one must change in the other. A new field needs a
 * starting value, a registration line and, if it is an array, a decision on whether the check
 * requires it.
 */
#include "game/core/data/SaveTableRecord.h"

#include "zaltro/register.h"

namespace
{
// A null array counts as too short, so IsComplete needs no separate null test. Longer arrays pass.
template <class T> bool AtLeast(const Ref<zaltro::Array<T>>& a, int32_t n)
{
    return a.get() && a->get_Length() >= n;
}
} // namespace

void SaveTableRecord::ctor()
{
    counts1002 = Ints::New(1002);
    counts350 = Ints::New(350);
    flags1001 = Flags::New(1001);
    state40 = Rows::New(40);
    stateList = zaltro::New<System::Collections::Generic::List<Ref<TextList>>>();
    state15 = Rows::New(15);
    state20 = Rows::New(20);
    state300a = Rows::New(300);
    state50 = Rows::New(50);
    state290 = Rows::New(290);
    state11 = Rows::New(11);
    // The only row array filled from the start; in the others an entry stays null until a row is
    // stored there.
    for (int32_t i = 0; i < 11; ++i)
    {
        auto row = zaltro::New<TextList>(17);
        for (int32_t k = 0; k < 17; ++k)
            row->Add(ZSTR(u"0"));
        state11->Data()[i] = row;
    }
    state60 = Rows::New(60);
    state300b = Rows::New(300);
    state600 = Rows::New(600);
    state4 = Rows::New(4);
    money = 0;
    storyStep = 0;
    valueA = 0;
    valueB = 0;
    valueC = 0;
    intsA = Ints::New(8);
    intsB = Ints::New(6);
    for (int32_t& v : *intsB)
        v = -1;
    intsC = Ints::New(8);
    valueD = 0;
    valueE = 0;
    slotLabel = nullptr;
    achievementFlags = Flags::New(131);
    guideOff = false;
}

// Looks at presence and length only: null rows inside an array pass, and so does a null slotLabel.
// stateList has no fixed length, so it only has to exist. achievementFlags may be null, but one
// that is present with 100 entries fails.
bool SaveTableRecord::IsComplete()
{
    return AtLeast(counts1002, 1002) && AtLeast(counts350, 350) && AtLeast(flags1001, 1001) && AtLeast(state40, 40) &&
           stateList.get() && AtLeast(state15, 15) && AtLeast(state20, 20) && AtLeast(state300a, 300) &&
           AtLeast(state50, 50) && AtLeast(state290, 290) && AtLeast(state11, 11) && AtLeast(state60, 60) &&
           AtLeast(state300b, 300) && AtLeast(state600, 600) && AtLeast(state4, 4) && AtLeast(intsA, 8) &&
           AtLeast(intsB, 6) && AtLeast(intsC, 8) && (!achievementFlags.get() || achievementFlags->get_Length() >= 131);
}

ZALTRO_CLASS(SaveTableRecord, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    using R = SaveTableRecord;
    c.Field("counts1002", &R::counts1002);
    c.Field("counts350", &R::counts350);
    c.Field("flags1001", &R::flags1001);
    c.Field("state40", &R::state40);
    c.Field("stateList", &R::stateList);
    c.Field("state15", &R::state15);
    c.Field("state20", &R::state20);
    c.Field("state300a", &R::state300a);
    c.Field("state50", &R::state50);
    c.Field("state290", &R::state290);
    c.Field("state11", &R::state11);
    c.Field("state60", &R::state60);
    c.Field("state300b", &R::state300b);
    c.Field("state600", &R::state600);
    c.Field("state4", &R::state4);
    c.Field("money", &R::money);
    c.Field("storyStep", &R::storyStep);
    c.Field("valueA", &R::valueA);
    c.Field("valueB", &R::valueB);
    c.Field("valueC", &R::valueC);
    c.Field("intsA", &R::intsA);
    c.Field("intsB", &R::intsB);
    c.Field("intsC", &R::intsC);
    c.Field("valueD", &R::valueD);
    c.Field("valueE", &R::valueE);
    c.Field("slotLabel", &R::slotLabel);
    c.Field("achievementFlags", &R::achievementFlags);
    c.Field("guideOff", &R::guideOff);
    c.Ctor<&R::ctor>();
}
