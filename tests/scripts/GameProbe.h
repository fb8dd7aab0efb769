#pragma once
// A script of the game's end-to-end tests. It stands in a scene of its own
// before the game scene (data/GameProbeBundle.json), survives the scene
// change and loads the game scene at once, so a run starts on the yard of
// the save the test wrote. From then on it prints, with the number of its
// own Update (from 1), every change of the values the tests look at: whether
// the game scene is ready or was left for the title, stock
// counts, the entries' states, the members' stat cells, the facility rows'
// worker cells, money (the saved amount and the money box's text) and story
// step, the game speed and time scale, the newest log line, the windows of
// the window stack, the menu bar's collapse, whether the battle view is open,
// the busy flags of the work slots and of the yard's dispatch gates, the
// message window (and its title), the quit panel, the save indicator, the item list's
// detail texts and the menu bar's icons. The key "o" opens
// windows 1 and 4 of the stack (the back tests close them again), the key "h"
// lets every work slot's job icon glow red through its colour setter, the key
// "d" marks the yard's dispatch gate of column 0 out on a run, the key "b"
// has every character of the yard say a line in a balloon that stays.
#include <string>

#include "core/objects/Component.h"

namespace SampleScripts
{
class GameProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GameProbe)
public:
    void Awake();
    void Start();
    void Update();

private:
    int32_t frame = 0;
    bool ready = false;
    void Watch(const std::string& name, const std::string& value);
};
} // namespace SampleScripts
