#pragma once
// OptionSelector: the new-game scene's choice among a few options (the
// companions): one object per option, only the current one shown; buttons
// pick an option by number or step to the next or previous one.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

class OptionSelector final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(OptionSelector)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> options;
    int32_t currentIndex;

    void Setup();
    // An index outside the options keeps the current one.
    void Select(int32_t index);
    void Next();
    void Previous();
    int32_t Count();

private:
    void Refresh();
};
