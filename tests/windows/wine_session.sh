# wine_session.sh -- sourced by windows_test.sh: a private X server with a persistent wineserver,
# the game started with its answers piped in, and what the screen shows. Expects $exe and $work.

screen_pid=""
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
    # Without a window manager, Wine's "managed" windows make every exit wait two seconds.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
}

end_screen() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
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
    wine "$exe" <"$work/in" >"$work/out" 2>"$work/err" &
    game_pid=$!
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

# The pixels of the window's client area (800x600 at 240,212) as "x y r g b" lines.
client_pixels() {
    screenshot "$work/now.png"
    convert "$work/now.png" -crop 800x600+240+212 -depth 8 txt:- |
        sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p'
}

# The mean x of the red fighter's pixels in the client area; nothing when none are seen.
red_centre() {
    client_pixels | awk '$3 > 150 && $4 < 100 && $5 < 100 { s += $1; n++ } END { if (n) print int(s / n) }'
}

# Pixels in the shots' yellow.
count_shots() { client_pixels | awk '$3 > 200 && $4 > 200 && $5 < 100 { n++ } END { print n + 0 }'; }

current_mode() { xrandr | sed -n 's/.*current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'; }
