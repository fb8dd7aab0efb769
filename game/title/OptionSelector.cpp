/*
 * Keeps one object of a list active and holds its index, which NewGameScreen reads as the player's
 * option when the choice is confirmed.
 */
#include "game/title/OptionSelector.h"

#include "zaltro/register.h"

int32_t OptionSelector::Count()
{
    return options.get() ? options->Count() : 0;
}

void OptionSelector::Refresh()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (OrvexEngine::Object::IsAlive((*options)[i]))
            (*options)[i]->SetActive(i == currentIndex);
}

void OptionSelector::Setup()
{
    // An index outside the list falls back to the first option; with an empty list it is 0 as
    // well, though no option exists.
    if (currentIndex < 0 || currentIndex >= Count())
        currentIndex = 0;
    Refresh();
}

void OptionSelector::Select(int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    currentIndex = index;
    Refresh();
}

void OptionSelector::Next()
{
    if (Count() > 0)
        Select((currentIndex + 1) % Count());
}

void OptionSelector::Previous()
{
    // Adding Count() keeps the sum from going negative: with three options, 0 leads to (0 + 3 - 1)
    // % 3 = 2.
    if (Count() > 0)
        Select((currentIndex + Count() - 1) % Count());
}

ZALTRO_CLASS(OptionSelector, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("options", &OptionSelector::options);
    c.Field("currentIndex", &OptionSelector::currentIndex);
    c.Method<&OptionSelector::Setup>("Start").Private();
    c.Method<&OptionSelector::Select>("Select");
    c.Method<&OptionSelector::Next>("Next");
    c.Method<&OptionSelector::Previous>("Previous");
}
