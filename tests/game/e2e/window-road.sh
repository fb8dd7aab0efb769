#!/bin/sh
# The road a new player walks, once in a real window: the player with
# --window under a virtual X server, from an empty home, clicked with xdotool
# where the screens show their buttons, a window screenshot kept for every
# screen in OUT/shots. Run by CTest (GameWindowRoad) and by hand:
#
#   tests/game/e2e/window-road.sh BUILD-DIR OUT-DIR [saved]
#
# The new player's road goes through the guided start to its end: the game
# speed set to 3 from the pause menu, the workbench and the storehouse, the
# first worker and job, two tasks, a second job, the gate, the worker
# carried onto it with the menu bar folded away, the blade equipped and its
# technique set, the first area and Set out, the run to its end (the gate's
# bar full: the guided foe beaten at every place, story step 10); the gate's
# tap and the money bags' message, the great task handed in from the task
# list's story tab (the guide's last pages, step 99), the second member put
# to work at the workbench, the speed back to 1, a blade made there and sold
# from the storehouse; then the pause menu's save and back to the title.
#
# With "saved" (CTest GameWindowCarry) it continues a game saved past the
# guided start (written by savegen) instead: slot 0's Play, a worker carried
# with the mouse from the forge to the empty plot of column 1, then the pause
# menu and back to the title.
#
# Needs Xvfb, xdotool and ImageMagick (import, convert); without them it
# exits 77, which CTest counts as skipped.
#
# The road is the list in road() below, one step a line:
#
#   NAME ACTION X Y   BX BY BW BH   R G B   TOL
#
# ACTION is done at window point (X, Y) (the window is 667 x 375 points at
# scale 1: the game's view points), then the step waits until the screen
# NAME has come: until the mean colour of the box (BX, BY, BW x BH) of a
# screenshot is within TOL of (R, G, B) in each channel. The screenshot that
# met it is kept as shots/NN-NAME.png; a screen that does not come within
# the step's time fails the run, its last screenshot kept as
# shots/NN-NAME-missing.png. Actions: "-" none; "click" a press and release
# of the left button (touch 0); "tap-until" the same click again every
# second until the screen comes (the story's balloons wait for a tap
# each); "type" the text X typed at the keyboard (Y is "-"); "wait" X
# seconds of the game's own (a job that runs; Y is "-"); "until" nothing,
# with X seconds (Y is "-") for the screen to come (a run that ends when it
# ends); "carry" the
# left button pressed at X ("x,y"), held 0.6 s, moved in 20 steps to Y
# ("x,y") and let go there.
# The guide's band draws over the windows along the top (x 170-470, y 0-60);
# it moves to the very bottom (y 315-375, where the log box steps aside)
# while the task list or the pause menu is up, and low (y 256-316) over the
# battle view, so the clicks on the task list's tabs (the Story tab at 448,
# 51) and the pause menu's speed row stay where they were.
# The colours are those of each screen's own pixels in the box, read off the
# screenshots of a run looked at by eye; the boxes lie on plain faces of
# buttons and panels, away from text and moving figures.
# A job's end is read off its bar over the bench: the bar's first cells are
# green while it runs, and the path under it shows again once it ends (its
# last cells turn green only in the job's last moments, which a loaded
# machine's slow screenshots can pass by). The third job runs at speed 1, so
# its ten seconds outlast the screenshots of a loaded machine: at speed 3 a
# first-tier job is over in about three, before a slow poll sees its bar.
# (The pause menu keeps its speed row open from the first visit; the yard's
# return is read off the money box's face between its digits and its G, as
# the guided bags make the digits themselves run wider or narrower.)
# The great task's message is read closed off the task list's own dark
# ground where the message's "Tap to close" bar stood: the list's Do it
# button under it looks the same dimmed by the message as the next task's
# undone one after it, and a slow machine's first screenshot after the tap,
# message still up, met that box, so the list's Close was clicked onto the
# message and the list stayed open.
#
# The screens come on the real clock, however slowly: every wait polls the
# window's picture (twice a second), so a busy machine only makes the run
# longer. WINDOW_ROAD_SLOW=N gives every wait N times as long before it
# fails. At the end the player's log must have no warning from the game's
# links between its parts and no managed exception.
set -eu
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "window road: $tool is missing; skipped"; exit 77; }
done
slow=${WINDOW_ROAD_SLOW:-1}

road() {
    cat <<'EOF'
title              -         0   0    275 207  20   6   238 207 114  30
slots              click   333 211    275 207  20   6    69  55  39  30
new-game           click   348 120    300 100  60   8   238 228 204  30
name-field         click   333 104    300 100  60   8   238 228 204  30
name-typed         type    Ada   -    300 100  60   8   238 228 204  30
character          click   398 225    300 100  60   8   238 228 204  30
companion          click   333 296    324 188  16   8   236 196  76  30
opening            click   333 296    600 345  10   5   236 196  76  30
game               click   611 348     20   5  60  14    55  68  63  20
paused             click   590  26    300 178  20   4    76 102 127  20
speeds             click   333  60    400  50   6   4   185 171 108  20
speed-3            click   488  60    503  52   2  20   235 206  94  30
resumed            click   333 100     20   5  60  14    55  68  63  20
task-done          tap-until 333 60   200 240  40   6    29  35  42  20
task-closed        click   250 200    200 240  40   6   120 148  82  30
shop               click   567 308    200  70  60   6    84  59  34  20
workbench-bought   click   412 179    391 178   8   4   177 156 122  20
storehouse-bought  click   412 239    400 178  20   4   138 146  89  30
roster             click   496 310    290 220  20   4   237 221 183  30
put-to-work        click   491 143    290 220  20   4   237 221 183  30
roster-closed      click   500  82    290 220  20   4    87 150  73  30
bench-menu         click   187 232    300 178  20   4   246 214 170  30
kind-shown         click   118 143    300 178  20   4   246 214 170  30
job-made           click   118 143    300 178  20   4   138 146  89  30
first-job-done     wait     12   -    300 178  20   4   138 146  89  30
tasks              tap-until 461 310  400 150  20   4    45  51  63  30
task-5-done        click   532  90    200 240  40   6    29  35  42  20
task-5-closed      click   333 187    400 150  20   4    45  51  63  30
task-1-done        click   532  90    200 240  40   6    29  35  42  20
task-1-closed      click   333 187    400 150  20   4    45  51  63  30
tasks-closed       click   568  58    300 178  20   4   138 146  89  30
bench-again        click   187 232    300 178  20   4   246 214 170  30
kind-again         click   118 143    300 178  20   4   246 214 170  30
second-job         click   418 315    300 178  20   4   246 214 170  30
bench-closed       click   557  43    300 178  20   4   138 146  89  30
shop-again         click   566 310    200  70  60   6    84  59  34  20
gate-bought        click   412 219    400 178  20   4   138 146  89  30
second-job-done    wait     12   -    300 178  20   4   138 146  89  30
collapsed          click   644 266    430 310  10   4   197 141 101  30
carried            carry   211,238 545,112 430 310 10 4 197 141 101  30
expanded           click   644 266    430 310  10   4   188 171 125  30
members            click   496 310    290 220  20   4   237 221 183  30
status             click   458 171    340 272  20   4   237 221 183  30
picker             click   415 118    110 250  20   4   246 214 170  30
equipped           click   462  97    340 272  20   4   237 221 183  30
techniques         click   182 283    350 120  20   4   237 221 183  30
technique-set      click   428 289    340 272  20   4    86 149  73  30
gate-menu          click   545 112    110 250  20   4   194 185 137  30
area               click   142 227    110 250  20   4   194 185 137  30
set-out            click   451 309    110 250  20   4   150 144  89  30
run-done           until   120   -    556  45   6   2     0 150   0  30
bags               click   545 112    200 240  40   6    29  35  42  20
bags-closed        click   333 187    200 240  40   6   112 135  78  30
tasks-again        tap-until 461 310  400 150  20   4    45  51  63  30
story-tab          click   448  51    400 150  20   4    27  34  41  10
great-task-done    click   532  90    515  84  20   4    65  91  71  15
great-task-closed  click   333 187    300 250  20   4    25  30  40  15
tasks-closed-again click   568  58    300 178  20   4   138 146  89  30
members-again      click   496 310    290 220  20   4   237 221 183  30
second-at-work     click   491 143    290 220  20   4   237 221 183  30
members-closed     click   500  82    290 220  20   4    87 150  73  30
paused-again       click   590  26    300 178  20   4    76 102 127  20
speed-1            click   418  60    433  52   2  20   235 206  94  30
resumed-again      click   333 100    126   6   8   4    40  51  61  10
bench-third        click   180 219    300 178  20   4   246 214 170  30
kind-third         click   118 143    300 178  20   4   246 214 170  30
third-job          click   418 315    300 178  20   4   246 214 170  30
bench-shut         click   557  43    300 178  20   4   138 146  89  30
third-job-runs     until    60   -    166 177   6   2     0 150   0  30
third-job-done     until   120   -    166 177   6   2   163 137  91  30
third-job-stored   wait      3   -    300 178  20   4   138 146  89  30
store              click    83  85    290 295  20   4   246 214 170  30
sold               click   463  98    290 295  20   4    88 151  73  30
pause-menu         click   590  26    300 178  20   4    76 102 127  20
saved              click   333 140    300 292  20   4    76 102 127  20
save-closed        click   333 297    300 292  20   4    39  68  32  20
confirm            click   333 180    300 178  20   4    25  30  40  20
back-at-title      click   333 215    275 207  20   6   238 207 114  30
EOF
}

# The saved game: story step 50, 500 money; Brin (member 2) at the plot of
# column 0 and Cato (47) at the forge beside it, the plot of column 1 empty.
road_saved() {
    cat <<'EOF'
title              -         0   0    275 207  20   6   238 207 114  30
slots              click   333 211    275 207  20   6    69  55  39  30
game               click   348 120     20   5  60  14    75  83  64  20
carried            carry   211,170 271,73  295 95 12 16   150 112  99  30
pause-menu         click   590  26    300 178  20   4    76 102 127  20
confirm            click   333 180    300 178  20   4    25  30  40  20
back-at-title      click   333 215    275 207  20   6   238 207 114  30
EOF
}

rm -rf "$out/shots" "$out/home" "$out/bundle"
mkdir -p "$out/shots"
cp -r "$build/game-bundle" "$out/bundle"
if [ "${3:-}" = saved ]; then
    cat >"$out/slots.json" <<'EOF'
{"slots": [{"slot": 0, "slotLabel": "Yard", "storyStep": 50, "money": 500,
  "rows": {
    "state4": {"0": [1, 1, 1, 1, 1, 1, 2, 47, 0, 0, 0, 0, 0], "1": [2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state60": {"2": ["Brin", 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                "47": ["Cato", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}}]}
EOF
    "$build/tools/savegen" "$out/slots.json" "$out/home/AppGroups/group.orvex.sample" >/dev/null
fi

# A display nobody uses: the server picks its number and writes it once it
# takes connections.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb=$!
player=
trap 'if [ -n "$player" ]; then kill $player 2>/dev/null || true; fi; kill $xvfb 2>/dev/null || true' EXIT
i=0
until grep -q . "$out/display" 2>/dev/null && [ "$(wc -l <"$out/display")" -ge 1 ] &&
    DISPLAY=":$(head -1 "$out/display")" xdotool getdisplaygeometry >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le $((200 * slow)) ] || { echo "window road: the X server did not start"; exit 1; }
    sleep 0.1
done
export DISPLAY=":$(head -1 "$out/display")"

# The scripts' random numbers start from a fixed seed, as in every run on the
# virtual clock; the real clock still moves where they are drawn, so the road
# leans on no roll: the guided dispatch is won by the game's own rules.
"$build/player-linux/orvex-player" --window --bundle="$out/bundle" --home="$out/home" -randomSeed 1234 \
    >"$out/player.log" 2>&1 &
player=$!
window=$(timeout $((60 * slow)) xdotool search --sync --onlyvisible --name '^Orvex$' | head -1)
[ -n "$window" ] || { echo "window road: no window"; exit 1; }

shot=$out/shots/current.png
# The mean colour of a box of a fresh screenshot, as "R G B".
box_colour() {
    import -window "$window" "$shot" 2>/dev/null || return 1
    convert "$shot" -crop "${3}x${4}+${1}+${2}" +repage \
        -format '%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]' info:
}
near() { # A B TOL: A within TOL of B
    d=$(($1 - $2))
    [ $d -lt "$3" ] && [ $d -gt "-$3" ]
}
click() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

n=0
failed=0
if [ "${3:-}" = saved ]; then road_saved; else road; fi >"$out/road.txt"
while read -r name action ax ay bx by bw bh r g b tol; do
    n=$((n + 1))
    tag=$(printf '%02d-%s' "$n" "$name")
    case $action in
    - | until) ;;
    wait) sleep "$ax" ;;
    click | tap-until) click "$ax" "$ay" ;;
    carry)
        x0=${ax%,*} y0=${ax#*,} x1=${ay%,*} y1=${ay#*,}
        xdotool mousemove --window "$window" "$x0" "$y0" mousedown 1
        sleep 0.6
        j=1
        while [ $j -le 20 ]; do
            xdotool mousemove --window "$window" $((x0 + (x1 - x0) * j / 20)) $((y0 + (y1 - y0) * j / 20))
            sleep 0.05
            j=$((j + 1))
        done
        # The drop goes to the place the carried worker touched in the
        # physics steps before the release: held still over it for a second
        # (longer when slowed), a busy machine's slow frames still see it
        # there before the button comes up.
        sleep $((slow * 3 / 2))
        xdotool mouseup 1
        ;;
    type)
        xdotool windowfocus --sync "$window"
        xdotool type --delay 150 "$ax"
        ;;
    *) echo "window road: unknown action $action"; exit 1 ;;
    esac
    # Up to 60 s a screen (the opening's skip loads the game scene), 120 s
    # for the story's balloons, a tap each; an "until" step its own.
    polls=$((120 * slow))
    [ "$action" != tap-until ] || polls=$((240 * slow))
    [ "$action" != until ] || polls=$((2 * ax * slow))
    [ -z "${WINDOW_ROAD_LEARN:-}" ] || polls=0
    came=0
    k=0
    while [ $k -lt $polls ]; do
        k=$((k + 1))
        sleep 0.5
        set -- $(box_colour "$bx" "$by" "$bw" "$bh" || echo -1 -1 -1)
        if near "$1" "$r" "$tol" && near "$2" "$g" "$tol" && near "$3" "$b" "$tol"; then
            came=1
            break
        fi
        if [ "$action" = tap-until ] && [ $((k % 2)) -eq 0 ]; then
            click "$ax" "$ay"
        fi
    done
    if [ -n "${WINDOW_ROAD_LEARN:-}" ]; then
        # Learning the colours: each screen gets its time, then the box's
        # mean is printed and its screenshot kept, met or not.
        k=0
        while [ $k -lt "$WINDOW_ROAD_LEARN" ]; do
            k=$((k + 1))
            sleep 1
            [ "$action" != tap-until ] || [ $came -eq 1 ] || click "$ax" "$ay"
        done
        set -- $(box_colour "$bx" "$by" "$bw" "$bh" || echo -1 -1 -1)
        cp "$shot" "$out/shots/$tag.png"
        echo "window road: learning: $name box mean $1 $2 $3"
        continue
    fi
    if [ $came -eq 1 ]; then
        cp "$shot" "$out/shots/$tag.png"
        echo "window road: $name came (box mean $1 $2 $3)"
    else
        cp "$shot" "$out/shots/$tag-missing.png" 2>/dev/null || true
        echo "window road: $name did not come (box mean $1 $2 $3, wanted $r $g $b)"
        failed=1
        break
    fi
done <"$out/road.txt"

kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
player=
if grep -E "which the button action on|Exception: " "$out/player.log" >"$out/log-faults.txt"; then
    echo "window road: the player's log has faults:"
    cat "$out/log-faults.txt"
    failed=1
fi
echo "window road: screenshots in $out/shots"
exit $failed
