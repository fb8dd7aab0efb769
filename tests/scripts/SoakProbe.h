#pragma once
// A script of the game's soak runs (data/GameSoakBundle.json). It stands in
// a scene of its own before the start-up scene, survives every scene change
// and loads the start-up scene at once, so a run meets every scene a player
// meets from the first launch on. Each frame it posts to the input script's
// board where the screen can be tapped, so a seeded script can tap what the
// screen shows without knowing it beforehand (view points "X Y" parted by
// ';'):
//   "soak buttons"   every shown button that takes a tap,
//   "soak workers"   every worker on the yard that may be carried,
//   "soak places"    every work slot and dispatch gate of the yard,
//   "soak anywhere"  a grid of points over the whole screen,
//   "soak at NAME"   the shown button of that object name (the flows'
//                    named steps: "Menu Button 0", "To Title", "Start
//                    Button" ...).
// It prints, as "soak FRAME (GAME-SECONDS s): WHAT", what the soak's checker
// judges: every error and exception the log receives, the scene, the money
// and what came with its change (the newest log line, the message window),
// each battle lane's run and place, the slot file's checksum each time it
// changes and once the game scene has loaded it, a sign of taps that change
// nothing the screen shows, and each text a row showed in the first game
// scene of the process that stands empty in a later one.
#include <cstdint>
#include <string>

#include "core/objects/Component.h"

namespace SampleScripts
{
class SoakProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SoakProbe)
public:
    void Awake();
    void Start();
    void LateUpdate();

private:
    int32_t frame = 0;
    void Post();
    void Judge();
};
} // namespace SampleScripts
