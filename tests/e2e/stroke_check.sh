#!/bin/sh
# A stroke from the mouse to the file and back, under Xvfb with a window
# manager and empty settings, data and runtime folders: Velmora starts with a
# small document on its command line, a drag across the document window
# paints a stroke, Ctrl+S saves it (no file dialog: the document has its
# name) and the window shows exactly the saved picture, Ctrl+Q ends the
# program. Started again with the file it shows that picture at the same
# place, the stroke where the drag went; the file's events, replayed into a
# new document, give the composite of its layers.
#   sh stroke_check.sh PROGRAM PICTURE OUTPUT
# PROGRAM: the built velmora; PICTURE: velmora_e2e_picture; OUTPUT: where the
# screenshots stay.
set -eu
PROGRAM=$1
PICTURE=$2
. "$(dirname "$0")/session.sh"
session_begin "$3"
display_begin 1280 800

W=160
H=120
DOC="$WORK/stroke.vmi"
"$PICTURE" new "$DOC" "$W" "$H" || fail "cannot make $DOC"

# CX CY: where the document's picture shows unscaled on the screen.
document_shown() {
    scrot -o "$1" || return 1
    set -- $("$PICTURE" find "$DOC" "$1" 2>/dev/null) || return 1
    [ $# -eq 2 ] || return 1
    CX=$1
    CY=$2
}

open_document() {
    velmora_begin "$PROGRAM" "$1" "$DOC"
    velmora_main 120
    poll 30 tools_aside || fail "the tool windows do not show"
    poll 30 document_shown "$OUT/$2" || fail "the document does not show in $OUT/$2"
}

open_document run1.log opened.png
FIRST="$CX,$CY"

# The drag, from the top left of the picture to its bottom right.
X0=$((CX + 20))
Y0=$((CY + 25))
X1=$((CX + W - 25))
Y1=$((CY + H - 20))
timeout 10 xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
set -- mousemove --sync "$X0" "$Y0" mousedown 1
i=1
while [ "$i" -le 20 ]; do
    set -- "$@" sleep 0.02 mousemove --sync \
        $((X0 + (X1 - X0) * i / 20)) $((Y0 + (Y1 - Y0) * i / 20))
    i=$((i + 1))
done
xdotool "$@" mouseup 1

# The stroke shows: the blank picture is gone from its place.
stroke_shown() {
    scrot -o "$OUT/drawn.png" || return 1
    ! "$PICTURE" find "$DOC" "$OUT/drawn.png" >/dev/null 2>&1
}
poll 30 stroke_shown || fail "no stroke in $OUT/drawn.png"

before=$(cksum <"$DOC")
timeout 10 xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
xdotool key --clearmodifiers ctrl+s
answer_box 30
[ "$(cksum <"$DOC")" != "$before" ] || fail "Ctrl+S did not write $DOC"
# What the file holds is what the window shows, where it was drawn.
poll 30 document_shown "$OUT/drawn.png" || fail "the saved picture is not the one in $OUT/drawn.png"
[ "$CX,$CY" = "$FIRST" ] || fail "the saved picture shows at $CX,$CY, drawn at $FIRST"
velmora_quit 40

open_document run2.log reopened.png
[ "$CX,$CY" = "$FIRST" ] || fail "the reopened picture shows at $CX,$CY, drawn at $FIRST"
"$PICTURE" stroke "$DOC" "$CX" "$CY" "$X0" "$Y0" "$X1" "$Y1" ||
    fail "the stroke is not where the drag went"
"$PICTURE" replay "$DOC" || fail "the replayed events differ from the layers"
velmora_quit 40
echo "the stroke was drawn, saved, shown again and replayed to the same picture"
