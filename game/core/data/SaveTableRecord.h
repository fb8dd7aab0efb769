#pragma once
// SaveTableRecord: the whole persistent state of one save slot. The slot file
// is this one object graph as the binary object serializer writes it; the
// constructor gives the state of a new game.

#include "System/Collections/Generic/List.h"

class SaveTableRecord final : public System::Object
{
    ZALTRO_DECLARE(SaveTableRecord)
    using TextList = System::Collections::Generic::List<Ref<System::String>>;
    using Rows = zaltro::Array<Ref<TextList>>;
    using Ints = zaltro::Array<int32_t>;
    using Flags = zaltro::Array<bool>;

    Ref<Ints> counts1002;
    Ref<Ints> counts350;
    Ref<Flags> flags1001;
    Ref<Rows> state40;
    Ref<System::Collections::Generic::List<Ref<TextList>>> stateList;
    Ref<Rows> state15;
    Ref<Rows> state20;
    Ref<Rows> state300a;
    Ref<Rows> state50;
    Ref<Rows> state290;
    Ref<Rows> state11;
    Ref<Rows> state60;
    Ref<Rows> state300b;
    Ref<Rows> state600;
    Ref<Rows> state4;
    int32_t money;
    int32_t storyStep;
    int32_t valueA;
    int32_t valueB;
    int32_t valueC;
    Ref<Ints> intsA;
    Ref<Ints> intsB;
    Ref<Ints> intsC;
    int32_t valueD;
    int32_t valueE;
    Ref<System::String> slotLabel;
    Ref<Flags> achievementFlags;
    // Set once the player closes the guide: the guide stays closed when the
    // slot is loaded again. Files written before it read back false.
    bool guideOff;

    void ctor();

    // True when every array the game indexes is present and at least as long
    // as a new game's; `achievementFlags` may be absent (older files lack it).
    bool IsComplete();
};
