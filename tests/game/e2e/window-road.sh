#!/bin/sh
# The road from the title to the game scene and back through the pause menu,
# once in a real window: the player with --window under a virtual X server,
# clicked with xdotool at the places the headless captures show, a window
# screenshot at each screen. Not part of the suites (real clock, real
# window); run by hand:
#
#   tests/game/e2e/window-road.sh build/default OUT-DIR
#
# Needs Xvfb, xdotool and ImageMagick's import. A saved game (savegen) is
# continued, two of the menu bar's windows and its battle view opened and
# closed; then a new game on an empty slot takes a name typed at the
# window's keyboard (the window must have the X focus for keys to reach it).
# On a busy machine WINDOW_ROAD_SLOW=3 waits three times as long at each
# step, so that every screen has come before its click.
set -eu
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out/shots"
display=:${WINDOW_ROAD_DISPLAY:-57}
Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $player $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=$display
rm -rf "$out/home" "$out/bundle"
cp -r "$build/game-bundle" "$out/bundle"
echo '{"slots": [{"slot": 0, "slotLabel": "Ada", "valueE": 1, "money": 500, "storyStep": 12}]}' >"$out/slots.json"
"$build/tools/savegen" "$out/slots.json" "$out/home/AppGroups/group.orvex.sample" >/dev/null
"$build/player-linux/orvex-player" --window --bundle="$out/bundle" --home="$out/home" >"$out/player.log" 2>&1 &
player=$!
slow=${WINDOW_ROAD_SLOW:-1}
wait_for() { sleep "$(awk "BEGIN { print $1 * $slow }")"; }
wait_for 7
window=$(xdotool search --name '^Orvex$' | head -1)
shot() { import -window "$window" "$out/shots/$1.png"; }
# View points of the window at scale 1 (667 x 375).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; wait_for "${3:-1.5}"; }
shot 1-title
click 333 211; shot 2-slots      # Start
click 348 120 6; shot 3-game     # slot 0's Play, through the loading screen
click 590 26; shot 4-pause       # the pause button
click 333 140; shot 5-saved      # Save
click 333 297 1                  # the message's OK
click 333 100; shot 6-resumed    # Resume
# The menu bar (view x 407..660, y 285..330, its buttons 35 apart from x
# 427.5) opens its windows over itself: the catalogue (button 3) and the
# shop (button 4), each closed by its own Close (view (498, 80)).
click 532 308 2; shot 7-catalogue
click 498 80; shot 8-closed
click 567 308 2; shot 9-shop
click 498 80
# The seventh button opens the battle view (its lanes idle on this save),
# which slides over the yard between the HUD's bars and closes by its own
# Close at the top (view (433, 34)).
click 637 308 2; shot 10-battle
click 433 34; shot 11-battle-closed
click 590 26                     # pause again
click 333 180; shot 12-confirm   # Title, then the confirmation
click 333 215 5; shot 13-title   # yes: back to the title
click 333 211                    # Start
click 348 178 4; shot 14-new-game # slot 1 is empty: the new-game scene
click 333 103                    # the name field
xdotool windowfocus --sync "$window"
xdotool type --delay 150 "Bea"
xdotool key BackSpace
xdotool type --delay 150 "o"
wait_for 1; shot 15-typed           # "Beo"
xdotool key Return
click 333 296 3; shot 16-company # Confirm: the companion's choice
click 333 296 3; shot 17-opening # Begin: the opening's first story line at the top
echo "screenshots in $out/shots"
