#!/bin/sh
# Velmora under Xvfb with a window manager and empty settings, data and
# runtime folders: it starts with its main window and the five tool windows
# (tool palette, brush, colour, layer list, preview) visible on the screen,
# each with its whole frame on it, File > New makes a document with a
# canvas, and Ctrl+Q ends it normally.
#   sh windows_check.sh PROGRAM PICTURE OUTPUT
# PROGRAM: the built velmora; PICTURE: velmora_e2e_picture; OUTPUT: where the
# screenshot stays.
set -eu
PROGRAM=$1
PICTURE=$2
. "$(dirname "$0")/session.sh"
session_begin "$3"
display_begin 1280 800

velmora_begin "$PROGRAM" run.log
velmora_main 120
poll 30 tool_windows_up || fail "not every tool window is visible: $(cat "$WORK/windows")"

# At a first start each tool window stands at its default place with its
# whole frame on the screen.
frames_inside() {
    for wid in $TOOLS; do
        frame_inside "$wid" && continue
        echo "$(xdotool getwindowname "$wid"): $FRAME" >"$WORK/frames"
        return 1
    done
}
poll 10 frames_inside || fail "a tool window runs off the screen: $(cat "$WORK/frames")"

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

# File > New (Ctrl+N), OK at the first size of a first start: a document
# window shows a white canvas of that size.
poll 20 tools_aside || fail "the tool windows cannot be moved aside"
timeout 10 xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
xdotool key --clearmodifiers ctrl+n
new_dialog_up() {
    NEW=$(window_matching '^新規作成')
    [ -n "$NEW" ]
}
poll 30 new_dialog_up || fail "Ctrl+N shows no new-canvas dialog"
new_dialog_ok() {
    new_dialog_up || return 0
    timeout 10 xdotool windowactivate --sync "$NEW" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
    sleep 0.5
    ! new_dialog_up
}
poll 20 new_dialog_ok || fail "the new-canvas dialog does not close"
canvas_shown() {
    scrot -o "$OUT/new.png" && "$PICTURE" blank 480 320 "$OUT/new.png" >/dev/null 2>&1
}
poll 30 canvas_shown || fail "no new 480 x 320 canvas in $OUT/new.png"

velmora_quit 40
echo "Velmora showed its main window and its five tool windows; File > New made a canvas"
