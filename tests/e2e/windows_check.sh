#!/bin/sh
# Velmora under Xvfb with a window manager and empty settings, data and
# runtime folders: it starts with its main window and the five tool windows
# (tool palette, brush, colour, layer list, preview) visible on the screen,
# and Ctrl+Q ends it normally.
#   sh windows_check.sh PROGRAM PICTURE OUTPUT
# PROGRAM: the built velmora; PICTURE: velmora_e2e_picture; OUTPUT: where the
# screenshot stays.
set -eu
PROGRAM=$1
PICTURE=$2
. "$(dirname "$0")/session.sh"
session_begin "$3"
display_begin 1280 800

# Names as a first start shows them (Japanese).
BRUSH='筆情報 : '
COLOUR='カラーパレット'
LAYERS='レイヤー管理ウィンドウ'
PREVIEW='プレビュー表示'

# TOOLS: the ids of the five tool windows, once all are visible.
tool_windows_up() {
    main_window_up || return 1
    velmora_windows >"$WORK/windows"
    TOOLS=""
    for wanted in "^$BRUSH" "^$COLOUR\$" "^$LAYERS\$" "^$PREVIEW\$" "$PALETTE"; do
        wid=$(window_matching "$wanted")
        [ -n "$wid" ] || return 1
        TOOLS="$TOOLS $wid"
    done
}

velmora_begin "$PROGRAM" run.log
velmora_main 120
poll 30 tool_windows_up || fail "not every tool window is visible: $(cat "$WORK/windows")"

# Each window on the screen, with something drawn in it.
shows_all() {
    scrot -o "$OUT/windows.png" || return 1
    for wid in $MAIN $TOOLS; do
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        "$PICTURE" shows "$OUT/windows.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 2>"$WORK/shows.log" ||
            return 1
    done
}
poll 20 shows_all || fail "a window is not shown: $(cat "$WORK/shows.log")"

velmora_quit 40
echo "Velmora showed its main window and its five tool windows"
