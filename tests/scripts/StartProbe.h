#pragma once
// A script of the game's end-to-end tests on the start of a game. It stands
// in a scene of its own before the start-up scene
// (data/GameStartProbeBundle.json), survives every scene change and loads
// the start-up scene at once, so a run meets the scenes a launch meets. From
// then on it prints, after the frame's updates and coroutines, every change
// of what the tests look at, with its own frame number (from 1), the real
// time since the start and the game time: the active scene; on the title the main
// panel, the slot panel and the start-up notice; the text of a loading
// screen while it loads; in the new-game scene the panel that is up, the
// option, the skip button and the loading overlay; in the game scene the
// companion shown, the money text, whether a balloon still types its line
// and how many balloons are up, the game clock (in tenths of a second),
// the time scale, the pause menu's message, its done button and saving
// indicator, and the achievement pop-up's name. While the pause menu's
// message shows, the slot's save lines of the log are printed with the
// message text of that moment. The key "f" sets the time scale to 4.
#include <string>

#include "core/objects/Component.h"

namespace SampleScripts
{
class StartProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(StartProbe)
public:
    void Awake();
    void Start();
    void LateUpdate();

private:
    int32_t frame = 0;
    // The opening's balloons shown so far (each new line in a balloon of the
    // three holders counts once), and the line each holder showed last (the
    // text table's own strings, which live as long as the table).
    int32_t openingBalloons = 0;
    const void* lastLine[3] = {nullptr, nullptr, nullptr};
    // The yard's story lines spoken so far (each new list of speakers'
    // balloons counts once), and the list shown last (held, so that a new
    // list is never mistaken for it).
    int32_t storyLines = 0;
    Ref<System::Object> lastStoryLine;
    void Watch(const std::string& name, const std::string& value);
};
} // namespace SampleScripts
