#!/usr/bin/env bash
# windows_test.sh -- the Windows build under Wine: the unit tests, then the real program in a
# window on a private Xvfb and in a full screen on Xorg's dummy driver, driven with xdotool.
#   tests/windows/windows_test.sh BUILD_DIR   (a build of cmake/mingw-w64-x86_64.cmake)
# One Wine prefix, kept in BUILD_DIR, and one persistent wineserver a screen: a Wine start then
# costs tens of milliseconds instead of a second.
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
exe=$build/craterduel.exe
work=$(mktemp -d)
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d"
source "$here/wine_session.sh"
trap end_session EXIT

failures=0
passes=0
pass() {
    echo "ok - $1"
    passes=$((passes + 1))
}
fail() {
    echo "FAIL - $1"
    failures=$((failures + 1))
}

# --- what a player downloads ---
# Only Windows' own DLLs: the C++ runtime and the thread library are linked in.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' | sort -f | paste -sd' ')
[ "$dlls" = "GDI32.dll KERNEL32.dll msvcrt.dll USER32.dll WINMM.dll" ] && pass "imports only $dlls" ||
    fail "the .exe imports $dlls"
version=$(sed -n 's/^project(craterduel VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
strings -el "$exe" | grep -qx "$version" && x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.rsrc' &&
    pass "version $version in the file properties" || fail "no version $version in the .exe's resources"
zip=$build/craterduel-$version-windows-x86_64.zip
[ "$(unzip -Z1 "$zip" 2>/dev/null | sort | paste -sd' ')" = "craterduel.exe how-to-play.txt" ] &&
    unzip -p "$zip" craterduel.exe | cmp -s - "$exe" && pass "$(basename "$zip") holds this .exe and how to play" ||
    fail "$(basename "$zip") holds $(unzip -Z1 "$zip" 2>/dev/null | paste -sd' ')"

# --- the unit tests, cross-built ---
start_screen Xvfb -screen 0 1280x1024x24 || exit 1
if wine "$build/tests/unit_tests.exe" --gtest_brief=1 >"$work/unit" 2>&1; then
    pass "unit tests under Wine: $(grep -o '[0-9]* tests, listed below\|PASSED.*' "$work/unit" | tail -1)"
else
    cat "$work/unit"
    fail "unit tests under Wine"
fi

# --- a window on a 1280x1024 screen: client area 800x600 at 240,212 ---
start_game 800 600 0
if ! wait_lines 2; then
    fail "the window run printed its grid size (stdout: $(cat -A "$work/out"))"
else
    printf 'Graphics Width: Graphics Height: Graphics Mode (0 = windowed, 1 = full screen) : 50\r\n38\r\n' >"$work/want"
    cmp -s "$work/out" "$work/want" && pass "prompts, then grid size 50 and 38 in CR LF lines" ||
        fail "prompts and grid size: got $(cat -A "$work/out")"

    # A click just outside each corner of the client area lands on the frame or the desktop and
    # prints nothing; one just inside prints the corner's position.
    lines=2
    for spot in "239 212" "240 211" "1040 811" "1039 812" "240 212 0 0" "1039 811 799 599"; do
        set -- $spot
        xdotool mousemove "$1" "$2" click 1
        if [ $# = 4 ]; then
            lines=$((lines + 2))
            wait_lines $lines && [ "$(tail -2 "$work/out" | tr -d '\r' | paste -sd' ')" = "$3 $4" ] &&
                pass "a click at screen $1,$2 is client $3,$4" ||
                fail "a click at screen $1,$2: wanted client $3,$4, output $(tail -4 "$work/out" | cat -A | paste -sd' ')"
        fi
    done
    sleep 0.3
    [ "$(lines_out)" = $lines ] || fail "clicks outside the client area were printed: $(cat -A "$work/out")"

    # A click on terrain prints its position and blasts it away. A cell in the third row is
    # terrain somewhere along it, and the blast reaches two cells around the click.
    screenshot "$work/before.png"
    spot=""
    for x in $(seq 24 16 776); do
        is_grey "$(pixel "$work/before.png" $((240 + x)) $((212 + 40)))" && spot=$x && break
    done
    if [ -z "$spot" ]; then
        fail "no terrain in the third row of cells to blast"
    else
        xdotool mousemove $((240 + spot)) $((212 + 40)) click 1
        lines=$((lines + 2))
        wait_lines $lines && sleep 0.3
        screenshot "$work/after.png"
        [ "$(tail -2 "$work/out" | tr -d '\r' | paste -sd' ')" = "$spot 40" ] && ! is_grey "$(pixel "$work/after.png" $((240 + spot)) 252)" &&
            pass "a click on terrain at $spot,40 is printed and blasts it" ||
            fail "click on terrain at $spot,40: output $(tail -2 "$work/out" | cat -A | paste -sd' '), pixel now $(pixel "$work/after.png" $((240 + spot)) 252)"
    fi

    # The game reads the pointer in the frame that sees the press. A drag that leaves the window
    # within that frame prints where it went, as the window saw it (the press captured the
    # pointer); a slower one prints where it began. Letting go outside prints nothing more.
    while read -r fx fy tx ty pause px py what; do
        xdotool mousemove $((240 + fx)) $((212 + fy)) sleep 0.05 mousedown 1 sleep "$pause" \
            mousemove $((240 + tx)) $((212 + ty)) sleep 0.1 mouseup 1
        wait_lines $((lines + 2)) && sleep 0.1
        [ "$(lines_out)" = $((lines + 2)) ] && [ "$(tail -2 "$work/out" | tr -d '\r' | paste -sd' ')" = "$px $py" ] &&
            pass "a drag $what prints $px,$py" ||
            fail "a drag $what: wanted $px $py, output $(tail -n +$((lines + 1)) "$work/out" | cat -A | paste -sd' ')"
        lines=$(lines_out)
    done <<'EOF'
400 188 -30 188 0 -30 188 left out of the window
400 300 400 700 0 400 700 down out of the window
600 100 830 100 0 830 100 right out of the window
200 100 200 -40 0 200 -40 up out of the window
300 200 -30 200 0.1 300 200 slowly, left out of the window
EOF

    # Keys reach the window only with the pointer over it: there is no window manager.
    xdotool mousemove 640 700
    before=$(fighter_x red)
    xdotool keydown Left && sleep 0.6 && xdotool keyup Left
    sleep 0.2
    after=$(fighter_x red)
    [ -n "$before" ] && [ -n "$after" ] && [ "$after" -lt $((before - 10)) ] &&
        pass "a held Left walks red left (x $before -> $after)" || fail "held Left: red's x $before -> $after"

    shots_before=$(count_shots)
    xdotool keydown j && sleep 0.3
    shots=$(count_shots)
    xdotool keyup j
    [ "$shots_before" = 0 ] && [ "$shots" -gt 0 ] && pass "a held J shoots ($shots shot pixels)" ||
        fail "held J: shot pixels $shots_before before, $shots while held"

    # H held while an xterm takes the keyboard and gives it back: cyan walks, stops, stays put
    # while X's auto-repeat sends H to the game again, and walks on only after a fresh press.
    frame=$(game_window 806)
    if ! start_xterm || [ -z "$frame" ]; then
        fail "no xterm ($term) or no game window ($frame) for the focus change"
    else
        start=$(fighter_x cyan)
        xdotool windowfocus "$frame" keydown h sleep 0.3 windowfocus "$term"
        away=$(stopped_x cyan)
        xdotool windowfocus "$frame" sleep 0.8
        back=$(fighter_x cyan)
        xdotool keyup h sleep 0.1 keydown h sleep 0.3 keyup h
        again=$(stopped_x cyan)
        [ -n "$start" ] && [ -n "$away" ] && [ -n "$again" ] && [ "$away" -gt $((start + 10)) ] &&
            [ "$back" = "$away" ] && [ "$again" -gt $((back + 10)) ] &&
            pass "H held through a focus change stays dead until pressed again (cyan's x $start, $away, $back, $again)" ||
            fail "H held through a focus change: cyan's x $start, away $away, back $back, pressed again $again"
    fi

    # The close box sits at the right of the caption Wine draws; Alt+F4 asks the same.
    xdotool mousemove 1031 200 click 1 mousemove 640 700 key alt+F4
    sleep 1
    kill -0 "$game_pid" 2>/dev/null && [ -n "$frame" ] && xwininfo -id "$frame" | grep -q IsViewable &&
        pass "the close box and Alt+F4 leave the game running" || fail "the close box or Alt+F4 ended the game"

    end_game
    [ "$status" = 0 ] && pass "Escape ends the window run with 0" || fail "Escape gave $status"
fi
stop_game

start_game 800 600 0
if wait_lines 2; then
    kill -INT "$game_pid"
    wait_game 10
    [ "$status" = 130 ] && pass "Ctrl+C ends the window run with 130" || fail "Ctrl+C gave $status"
else
    fail "the window run for Ctrl+C printed its grid size (stdout: $(cat -A "$work/out"))"
fi
stop_game

# --- windows larger than the 1280x1024 desktop (the caption off its top) or narrower than
# Windows would make a captioned one: the size asked for, centred, so a click at the screen's
# given pixel reaches the client's given one ---
while read -r width height cols rows screen_x screen_y client_x client_y; do
    start_game "$width" "$height" 0
    if wait_lines 2; then
        grid=$(tr -d '\r' <"$work/out" | sed 's/^Graphics.*: //' | paste -sd' ')
        xdotool mousemove "$screen_x" "$screen_y" click 1
        wait_lines 4
        click=$(tr -d '\r' <"$work/out" | tail -n +3 | paste -sd' ')
        [ "$grid" = "$cols $rows" ] && [ "$click" = "$client_x $client_y" ] &&
            pass "a ${width}x$height window has $cols by $rows cells, screen $screen_x,$screen_y at client $client_x,$client_y" ||
            fail "a ${width}x$height window, clicked at screen $screen_x,$screen_y: stdout $(cat -A "$work/out" | paste -sd' ')"
        end_game
        [ "$status" = 0 ] || fail "Escape gave $status in the ${width}x$height window"
    else
        wait_game 10
        fail "the ${width}x$height window: status $status, stdout $(cat -A "$work/out"), stderr $(cat -A "$work/err")"
    fi
    stop_game
done <<'EOF'
1600 1200 100 75 1279 1023 1439 1111
64 48 4 3 671 535 63 47
EOF

# --- refusals: one line on standard error and the status ---
while IFS='|' read -r answers want_status want_err; do
    start_game $answers
    wait_game 20
    err=$(tr -d '\r' <"$work/err")
    [ "$status" = "$want_status" ] && [ "$err" = "$want_err" ] && pass "answers $answers give $want_status" ||
        fail "answers $answers: status $status, stderr $(cat -A "$work/err")"
done <<'EOF'
0 600 0|1|craterduel: cannot open a 0x600 window: width and height must be at least 1 pixel
800 600 1|1|craterduel: cannot open a 800x600 full screen: the screen has no 800x600 mode at 32-bit colour and 60 Hz (its desktop mode is 1280x1024)
800|255|Error reading from stream
EOF

# --- the help names a console's own ways to stop a run, not the signals of a POSIX desktop ---
help=$(wine "$exe" --help 2>&1 </dev/null | tr -d '\r')
grep -q '^  149       interrupted by Ctrl+Break$' <<<"$help" && grep -q '^  129       the console window was closed$' <<<"$help" &&
    ! grep -q 'SIG\|man 6' <<<"$help" && pass "--help gives the console's statuses" ||
    fail "--help says: $help"

# --- the full screen on Xorg's dummy driver, which switches modes ---
if [ "$(id -u)" != 0 ]; then
    echo "skip - the full screen on Xorg needs root (Xorg opens the console's devices)"
else
    end_screen
    start_screen /usr/lib/xorg/Xorg -config "$here/../e2e/xorg_dummy.conf" -noreset -logfile "$work/xorg.log" || exit 1
    # A desktop's window manager, which has Alt+Tab, and another program to switch to.
    start_wm && start_xterm || exit 1
    client_area=800x600+0+0
    start_game 800 600 1
    if ! wait_lines 2; then
        fail "the full-screen run printed its grid size (stdout: $(cat -A "$work/out"))"
    else
        sleep 0.5
        mode=$(current_mode)
        pointer=$(xdotool getmouselocation | cut -d' ' -f1,2)
        screenshot "$work/full.png"
        size=$(identify -format '%wx%h' "$work/full.png")
        [ "$mode" = 800x600 ] && [ "$size" = 800x600 ] && [ "$pointer" = "x:400 y:300" ] &&
            pass "the full screen switches to 800x600 with the pointer centred" ||
            fail "full screen: mode $mode, screenshot $size, pointer $pointer"

        # Alt+Tab to the xterm: the game steps aside, minimised and no longer above the others,
        # with the desktop's mode back. Activated again, as by its task bar button, it takes its
        # mode back, above the others, shows the whole arena again and plays on.
        win=$(game_window 800)
        states() { xprop -id "$win" _NET_WM_STATE 2>/dev/null | sed 's/.*= //'; }
        hidden() { ! viewable "$win"; }
        xdotool key alt+Tab
        eventually mode_is 1280x1024 && eventually hidden
        [ -n "$win" ] && mode_is 1280x1024 && hidden && [[ "$(states)" != *ABOVE* ]] &&
            pass "Alt+Tab gives the desktop its 1280x1024 back and minimises the game" ||
            fail "after Alt+Tab: mode $(current_mode), window $win viewable $(viewable "$win" && echo yes), states $(states)"
        xdotool windowactivate "$win"
        eventually mode_is 800x600 && eventually viewable "$win" && sleep 0.3
        colours=$(arena_colours)
        before=$(fighter_x red)
        xdotool keydown Left sleep 0.4 keyup Left
        after=$(stopped_x red)
        read -r red cyan grey <<<"$colours"
        mode_is 800x600 && viewable "$win" && [[ "$(states)" == *ABOVE* ]] && [ "$red" -gt 0 ] &&
            [ "$cyan" -gt 0 ] && [ "$grey" -gt 100000 ] && [ -n "$before" ] && [ -n "$after" ] &&
            [ "$after" -lt $((before - 10)) ] &&
            pass "activated again, the game has its 800x600 and the arena back and plays on" ||
            fail "activated again: mode $(current_mode), states $(states), red, cyan, grey pixels $colours, red's x $before -> $after"
        end_game
        mode=$(current_mode)
        [ "$status" = 0 ] && [ "$mode" = 1280x1024 ] && pass "Escape gives 0 and the desktop's 1280x1024 back" ||
            fail "after Escape: status $status, mode $mode"
    fi
    stop_game

    # Wine turns SIGINT into the console's Ctrl+C event.
    start_game 800 600 1
    if wait_lines 2 && sleep 0.5 && [ "$(current_mode)" = 800x600 ]; then
        kill -INT "$game_pid"
        wait_game 10
        mode=$(current_mode)
        [ "$status" = 130 ] && [ "$mode" = 1280x1024 ] && pass "Ctrl+C gives 130 and the desktop's 1280x1024 back" ||
            fail "after Ctrl+C: status $status, mode $mode"
    else
        fail "the second full-screen run did not switch modes (stdout: $(cat -A "$work/out"))"
    fi
    stop_game

    # A mode the screen drops while the game is away: the game cannot take it back, and ends
    # with one line and status 3, in the desktop's mode.
    output=$(xrandr | awk '/ connected/ { print $1; exit }')
    xrandr --newmode 900x700 50.112 900 940 1030 1152 700 703 713 725 -hsync +vsync &&
        xrandr --addmode "$output" 900x700
    start_game 900 700 1
    if wait_lines 2 && eventually mode_is 900x700; then
        win=$(game_window 900)
        xdotool key alt+Tab
        eventually mode_is 1280x1024 && xrandr --delmode "$output" 900x700 && xrandr --rmmode 900x700
        xdotool windowactivate "$win"
        wait_game 10
        err=$(tr -d '\r' <"$work/err")
        [ "$status" = 3 ] && [ "$err" = "craterduel: lost the display: the screen did not switch back to 900x700" ] &&
            mode_is 1280x1024 && pass "a mode gone while the game was away ends the run with 3 and one line" ||
            fail "a mode gone while the game was away: status $status, mode $(current_mode), stderr $(cat -A "$work/err")"
    else
        fail "the 900x700 full screen did not start (stdout: $(cat -A "$work/out"), mode $(current_mode))"
    fi
    stop_game
fi

# --- gamepads through XInput ---
# Back on a plain Xvfb. A copy of the .exe sits beside the stand-in xinput1_4.dll, which reports
# the pads its pads.txt describes (tests/windows/xinput_standin.cpp); Wine loads it instead of its
# own only when told to, and its trace of loaded DLLs shows which one came.
end_screen
start_screen Xvfb -screen 0 1280x1024x24 || exit 1
mkdir -p "$work/pads"
cp "$exe" "$build/tests/windows/xinput1_4.dll" "$work/pads/"

# start_with OVERRIDES PROGRAM: start_game's run of PROGRAM with these DLL overrides added, and
# Wine's trace of the DLLs it loads on standard error.
start_with() {
    printf '%s\n' 800 600 0 >"$work/in"
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$1" WINEDEBUG=-all,+loaddll wine "$2" <"$work/in" >"$work/out" 2>"$work/err" &
    game_pid=$!
}
# What the game itself wrote on standard error, without Wine's trace.
game_err() { grep -v '^[0-9a-f]*:trace:loaddll:' "$work/err"; }
# set_pads LINE...: what the stand-in reports from now on, a line per connected slot.
set_pads() { printf '%s\n' "$@" >"$work/pads/pads.new" && mv "$work/pads/pads.new" "$work/pads/pads.txt"; }
# centre R,G,B: the centre "x y" of the box around the client area's pixels of that colour.
centre() {
    convert "$work/now.png" -crop 800x600+240+212 +repage -fuzz 20% -fill black +opaque "rgb($1)" \
        -format '%@' info: 2>/dev/null | sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4/p' |
        awk '$1 > 0 { print int($3 + $1 / 2), int($4 + $2 / 2) }'
}
red=255,0,0 cyan=0,255,255 yellow=255,255,0
# lies FROM TO WAY: TO is at least 10 pixels FROM's way of it (left, right, up or down), and less far across.
lies() {
    [ -n "$1" ] && [ -n "$2" ] && awk -v from="$1" -v to="$2" -v way="$3" 'BEGIN {
        split(from, f, " "); split(to, t, " "); dx = t[1] - f[1]; dy = t[2] - f[2]
        along = way == "left" ? -dx : way == "right" ? dx : way == "up" ? -dy : dy
        across = way == "left" || way == "right" ? dy : dx
        exit !(along >= 10 && across * across < along * along) }'
}
# walked COLOUR FROM WAY: the fighter of that colour is now FROM's way of it.
walked() { screenshot "$work/now.png" && lies "$2" "$(centre "$1")" "$3"; }
# shooting WAY: red's shots are seen that way of red.
shooting() { screenshot "$work/now.png" && lies "$(centre $red)" "$(centre $yellow)" "$1"; }
no_shots() { screenshot "$work/now.png" && [ -z "$(centre $yellow)" ]; }
# The grid size comes before the first frame is shown.
red_shown() { screenshot "$work/now.png" && [ -n "$(centre $red)" ]; }
said() { tr -d '\r' <"$work/err" | grep -qxF "$1"; }
# until_true SECONDS COMMAND...: true once COMMAND is, false if it is not within SECONDS.
until_true() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}
# A small Notepad well away from the game's window, to take the focus from it.
for setting in iWindowPosX=0 iWindowPosY=860 iWindowPosDX=220 iWindowPosDY=120; do
    wine reg add 'HKCU\Software\Microsoft\Notepad' /v "${setting%=*}" /t REG_DWORD /d "${setting#*=}" /f >/dev/null 2>&1
done

set_pads 0
xdotool mousemove 640 700
start_with xinput1_4=n "$work/pads/craterduel.exe"
if ! wait_lines 2 || ! until_true 10 said 'craterduel: gamepad "XInput pad 1" drives red'; then
    fail "pad 1 drives red under the stand-in (stderr: $(cat -A "$work/err" | tail -3 | paste -sd' '))"
else
    grep -q 'loaddll.*pads\\\\xinput1_4.dll" at [0-9A-F]*: native' "$work/err" &&
        pass "Wine loads the stand-in xinput1_4.dll beside the .exe; pad 1 drives red" ||
        fail "the stand-in was not the DLL loaded: $(grep -i xinput "$work/err" | paste -sd' ')"

    # A second pad drives cyan, checked before red's shots fly along cyan's row.
    until_true 10 red_shown
    set_pads 0 1
    if until_true 5 said 'craterduel: gamepad "XInput pad 2" drives cyan'; then
        screenshot "$work/now.png"
        from=$(centre $cyan)
        set_pads 0 "1 RIGHT"
        until_true 3 walked $cyan "$from" right && pass "pad 2 drives cyan: its RIGHT walks cyan right" ||
            fail "pad 2's RIGHT: cyan from $from to $(centre $cyan)"
        set_pads 0 1
    else
        fail "pad 2 was not seen (stderr: $(cat -A "$work/err" | tail -2 | paste -sd' '))"
    fi

    # The four fire buttons, each the way it sits on the pad, where red starts: the arena is cut
    # open around it, so its shots fly a while before they strike rock in every direction.
    for held in "X left" "Y up" "B right" "A down"; do
        set -- $held
        until_true 5 no_shots || fail "shots still flying before $1"
        set_pads "0 $1" 1
        until_true 3 shooting "$2" && pass "pad 1's $1 fires red's shots $2" ||
            fail "pad 1's $1: shots around $(centre $yellow), red at $(centre $red), not $2"
        set_pads 0 1
    done

    # Walking: the D-pad and the left stick (XInput's y upwards, at both ends of its range).
    for held in "UP up" "LY=-32768 down" "LX=-32768 left" "RIGHT right"; do
        set -- $held
        screenshot "$work/now.png"
        from=$(centre $red)
        set_pads "0 $1" 1
        until_true 3 walked $red "$from" "$2" && pass "pad 1's $1 walks red $2" ||
            fail "pad 1's $1: red from $from to $(centre $red), not $2"
        set_pads 0 1
        sleep 0.2
    done

    # While Notepad has the focus the pads are not read; back, a walk held through it counts
    # only once let go and pressed again.
    until_true 5 no_shots
    screenshot "$work/now.png"
    from=$(centre $red)
    wine notepad >/dev/null 2>&1 &
    notepad_pid=$!
    until_true 10 xdotool search --name Notepad >/dev/null
    notepad=$(xdotool search --name Notepad | head -1)
    focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$notepad" ]; }
    unfocused() { ! focused; }
    until_true 10 focused
    set_pads "0 LEFT" 1
    sleep 0.5
    screenshot "$work/now.png"
    away=$(centre $red)
    xdotool mousemove 640 205 click 1 mousemove 640 700  # the game's caption: the focus comes back
    until_true 10 unfocused
    sleep 0.5
    screenshot "$work/now.png"
    back=$(centre $red)
    set_pads 0 1
    sleep 0.2
    set_pads "0 LEFT" 1
    until_true 3 walked $red "$from" left && [ "$away" = "$from" ] && [ "$back" = "$from" ] &&
        pass "no pad is read while another program has the focus; a walk held through it counts once pressed anew" ||
        fail "focus away and back: red at $from, $away while away, $back back, then $(centre $red)"
    kill "$notepad_pid" 2>/dev/null
    wait "$notepad_pid" 2>/dev/null

    # Pad 1 leaves mid-walk: red stops where it is.
    set_pads 1
    if until_true 5 said 'craterduel: gamepad "XInput pad 1" left; it drove red'; then
        sleep 0.2
        screenshot "$work/now.png"
        stopped=$(centre $red)
        sleep 0.4
        screenshot "$work/now.png"
        [ -n "$stopped" ] && [ "$(centre $red)" = "$stopped" ] && pass "pad 1 leaving mid-walk stops red" ||
            fail "after pad 1 left: red at $stopped, then $(centre $red)"
    else
        fail "pad 1's leaving was not told (stderr: $(cat -A "$work/err" | tail -2 | paste -sd' '))"
    fi

    set_pads "1 START BACK"
    wait_game 10
    [ "$status" = 0 ] && pass "Start with Back on pad 2 ends the run with 0" || fail "Start with Back gave $status"
    printf 'craterduel: gamepad "XInput pad %s\r\n' '1" drives red' '2" drives cyan' '1" left; it drove red' >"$work/want"
    printf 'Graphics Width: Graphics Height: Graphics Mode (0 = windowed, 1 = full screen) : 50\r\n38\r\n' >"$work/want_out"
    game_err | cmp -s - "$work/want" && cmp -s "$work/out" "$work/want_out" &&
        pass "a CR LF line on standard error for each pad that came or went, nothing more on standard output" ||
        fail "pad run: stderr $(game_err | cat -A | paste -sd' '), stdout $(cat -A "$work/out" | paste -sd' ')"
fi
stop_game

# With Wine's own XInput (every slot answers ERROR_DEVICE_NOT_CONNECTED) and with none at all,
# the real .exe starts and plays with the keyboard, and says nothing of pads.
for case in "Wine's own XInput|" "no XInput DLL|xinput1_4,xinput1_3,xinput9_1_0=d"; do
    what=${case%|*}
    start_with "${case#*|}" "$exe"
    if ! wait_lines 2; then
        fail "$what: the run printed no grid size (stdout: $(cat -A "$work/out"))"
        stop_game
        continue
    fi
    xdotool mousemove 640 700
    until_true 10 red_shown
    from=$(centre $red)
    xdotool keydown Left
    until_true 3 walked $red "$from" left
    walked=$?
    xdotool keyup Left
    end_game
    loaded=$(sed -n 's/.*loaddll.*\\\(xinput[0-9_]*\.dll\)" at [0-9A-F]*: \([a-z]*\)$/\1 \2/p' "$work/err" | sort -u | paste -sd' ')
    want_loaded=$([ -n "${case#*|}" ] || echo "xinput1_4.dll builtin")
    [ "$walked" = 0 ] && [ "$status" = 0 ] && [ -z "$(game_err)" ] && [ "$loaded" = "$want_loaded" ] &&
        pass "$what (${loaded:-none loaded}): the keyboard walks red, Escape gives 0, no line on standard error" ||
        fail "$what: loaded '$loaded', walked $walked, status $status, stderr $(game_err | cat -A | paste -sd' ')"
done

# The closing line a CI reads: every check of this script, counted.
echo "windows: $passes passed, $failures failed"
[ "$failures" = 0 ]
