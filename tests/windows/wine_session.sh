# wine_session.sh -- sourced by windows_test.sh: a private X server with a persistent wineserver,
# the game started with its answers piped in, and what the screen shows. Expects $exe and $work.

screen_pid=""
helper_pids=""  # the window manager and the xterm on the current screen
game_pid=""
status=""

# start_screen SERVER [ARGS...]: the server on a free display, then Wine on it. The server picks
# the display itself and names it once it takes connections (-displayfd): two runs looking for a
# free number at once would pick the same one, and one of them lose its server.
start_screen() {
    : >"$work/display"
    "$1" -displayfd 3 "${@:2}" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    screen_pid=$!
    local tries=0
    until grep -q '^[0-9][0-9]*$' "$work/display"; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$screen_pid" 2>/dev/null; then
            echo "FAIL - $1 did not start"
            return 1
        fi
        sleep 0.1
    done
    export DISPLAY=:$(cat "$work/display")
    # The prefix is made once; the first start takes ten seconds or more.
    [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
    wineserver -p
    # Without a window manager, Wine's "managed" windows make every exit wait two seconds, and a
    # window X gives the keyboard to would wait for one to make it the active window.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /t REG_SZ /d N /f >/dev/null 2>&1
}

# start_wm: openbox on the current screen, with Wine's windows left to it, as on a desktop.
start_wm() {
    openbox >/dev/null 2>&1 &
    helper_pids="$helper_pids $!"
    eventually has_wm || {
        echo "FAIL - openbox did not start on $DISPLAY"
        return 1
    }
    wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1
    wine reg delete 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /f >/dev/null 2>&1
}

has_wm() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_xterm: another program's window at the top left, to take the focus; sets term to its id.
start_xterm() {
    xterm -geometry 40x10+0+0 -e sleep 600 >/dev/null 2>&1 &
    helper_pids="$helper_pids $!"
    eventually find_xterm
}

find_xterm() { term=$(xdotool search --classname xterm 2>/dev/null | head -1) && [ -n "$term" ]; }

end_screen() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    for pid in $helper_pids; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    helper_pids=""
    if [ -n "$screen_pid" ]; then
        kill "$screen_pid" 2>/dev/null
        wait "$screen_pid" 2>/dev/null
    fi
    screen_pid=""
}

end_session() {
    stop_game
    end_screen
    rm -rf "$work"
}

# start_game ANSWER...: the program with one answer a line on standard input.
start_game() {
    printf '%s\n' "$@" >"$work/in"
    # Emptied now: the background job's own redirections may come after the caller has already
    # read the last run's lines as this one's.
    : >"$work/out"
    : >"$work/err"
    wine "$exe" <"$work/in" >"$work/out" 2>"$work/err" &
    game_pid=$!
}

# eventually COMMAND...: true once COMMAND succeeds, tried every tenth of a second for 10 s.
eventually() {
    local tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ $tries -ge 100 ] && return 1
        sleep 0.1
    done
}

lines_out() { tr -cd '\n' <"$work/out" | wc -c; }

# wait_lines N: true once the game has printed N lines, false if it ends or takes 30 s first.
wait_lines() {
    local tries=0
    while [ "$(lines_out)" -lt "$1" ]; do
        tries=$((tries + 1))
        [ $tries -gt 300 ] || ! kill -0 "$game_pid" 2>/dev/null && return 1
        sleep 0.1
    done
}

# wait_game SECONDS: sets status to the game's exit status, or 124 after killing it at the limit.
wait_game() {
    local tries=0
    while kill -0 "$game_pid" 2>/dev/null && [ $tries -lt $(($1 * 10)) ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && kill -9 "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    status=$?
    [ $tries -lt $(($1 * 10)) ] || status=124
    game_pid=""
}

# end_game: Escape with the pointer where it is, then wait_game.
end_game() {
    xdotool key Escape
    wait_game 10
}

stop_game() { [ -z "$game_pid" ] || wait_game 0; }

screenshot() { import -window root "$1"; }

# pixel FILE X Y: "r,g,b".
pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n '2s/^[^(]*(\([0-9]*,[0-9]*,[0-9]*\).*/\1/p'; }

# Terrain is grey: three equal, non-zero channels.
is_grey() {
    local r g b
    IFS=, read -r r g b <<<"$1"
    [ "$r" = "$g" ] && [ "$g" = "$b" ] && [ "$r" != 0 ] && [ "$r" != 255 ]
}

# The game's X window WIDTH pixels wide (the frame's width for a window with a caption).
game_window() {
    xdotool search --class craterduel.exe 2>/dev/null | while read -r id; do
        xwininfo -id "$id" | grep -q "Width: $1\$" && echo "$id"
    done | head -1
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# Where the client area is on the screen: the window's on Xvfb, the whole screen when full.
client_area=800x600+240+212

# The client area's pixels as "r g b" lines, row by row. ImageMagick's text format would take
# seconds for them on a loaded machine; od takes a tenth of that.
client_pixels() {
    screenshot "$work/now.png"
    convert "$work/now.png" -crop "$client_area" +repage -depth 8 rgb:- | od -An -v -tu1 -w3
}

# fighter_x red|cyan: the mean x of the fighter's pixels in the client area; nothing when none
# are seen.
fighter_x() {
    local colour='$1 > 150 && $2 < 100 && $3 < 100'
    [ "$1" = cyan ] && colour='$1 < 100 && $2 > 150 && $3 > 150'
    client_pixels | awk -v w="${client_area%%x*}" "$colour"' { s += (NR - 1) % w; n++ } END { if (n) print int(s / n) }'
}

# fighter_x once two readings in a row agree: the fighter stopped. Nothing if it never does.
stopped_x() {
    local last now tries=0
    last=$(fighter_x "$1")
    while now=$(fighter_x "$1") && [ "$now" != "$last" ]; do
        tries=$((tries + 1))
        [ $tries -ge 10 ] && return
        last=$now
    done
    echo "$now"
}

# Pixels in the shots' yellow.
count_shots() { client_pixels | awk '$1 > 200 && $2 > 200 && $3 < 100 { n++ } END { print n + 0 }'; }

# "red cyan grey": how many pixels of the client area show each fighter and the terrain.
arena_colours() {
    client_pixels | awk '$1 > 150 && $2 < 100 && $3 < 100 { r++ } $1 < 100 && $2 > 150 && $3 > 150 { c++ }
        $1 == $2 && $2 == $3 && $1 > 0 && $1 < 255 { g++ } END { print r + 0, c + 0, g + 0 }'
}

current_mode() { xrandr | sed -n 's/.*current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'; }
mode_is() { [ "$(current_mode)" = "$1" ]; }
