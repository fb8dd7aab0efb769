#pragma once
// The story stage's test driver, for the game bundle's end-to-end runs only:
// a set time after the game scene starts it makes a sale as the entry's
// detail panel would, sending a visitor of the sale's value to the story
// stage's spawner (by its operation's name: the game's assembly is not
// linked into the test scripts), and later opens the battle view as its
// key would. Every frame after that it prints the money
// text and the log's newest line when either changes ("stage trace ...").
#include "core/objects/Component.h"
#include "zaltro/string.h"

namespace SampleScripts
{
class StageRunDriver : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(StageRunDriver)
public:
    int32_t saleValue;
    float saleAfter; // seconds of unscaled time after the driver's start
    float viewAfter; // then the battle view opens, by the window stack's operation
    float startTime;
    bool sold;
    bool viewOpened;
    Ref<System::String> lastMoney;
    Ref<System::String> lastLog;

    void Start();
    void Update();
};
} // namespace SampleScripts
