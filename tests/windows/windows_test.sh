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

# The closing line a CI reads: every check of this script, counted.
echo "windows: $passes passed, $failures failed"
[ "$failures" = 0 ]
