#!/bin/sh
# The README's first command in a fresh clone, under Xvfb with a window
# manager, with empty settings, data and runtime folders: Velmora starts, a
# screenshot shows its main window with the menu bar, Ctrl+Q ends it normally
# and its settings are written.
#   sh start_check.sh SOURCE CHECKER OUTPUT
# SOURCE: the sources (uncommitted changes are carried into the clone);
# CHECKER: the menu bar checker; OUTPUT: where the screenshot and logs stay.
set -eu
SRC=$1
CHECK=$2
OUT=$3
BUILD_WAIT=900 # seconds for the release build and the window to appear
CLOSE_WAIT=30

for tool in git Xvfb openbox xdotool scrot; do
    command -v "$tool" >/dev/null || { echo "missing $tool (sh tools/install-deps)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmora-e2e-XXXXXX")
PIDS=""
cleanup() {
    for pid in $PIDS; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    for log in run.log xvfb.log openbox.log; do
        [ -f "$WORK/$log" ] && { echo "--- $log"; tail -n 40 "$WORK/$log"; }
    done
    exit 1
}
mkdir -p "$OUT"

# A clone of the sources, with what is not committed yet laid over it.
git clone --quiet "$SRC" "$WORK/velmora"
(cd "$SRC" && git ls-files -m --others --exclude-standard) | while IFS= read -r f; do
    if [ -e "$SRC/$f" ]; then
        mkdir -p "$(dirname "$WORK/velmora/$f")"
        cp -p "$SRC/$f" "$WORK/velmora/$f"
    else
        rm -f "$WORK/velmora/$f"
    fi
done

mkdir -p "$WORK/config" "$WORK/data" "$WORK/runtime"
chmod 700 "$WORK/runtime"

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS="$!"
i=0
while [ ! -s "$WORK/display" ]; do
    i=$((i + 1))
    [ "$i" -le 100 ] || fail "Xvfb did not start"
    sleep 0.1
done
DISPLAY=":$(cat "$WORK/display")"
export DISPLAY
openbox >"$WORK/openbox.log" 2>&1 &
PIDS="$PIDS $!"

# The first command of the README, in the clone, isolated from the user.
(
    cd "$WORK/velmora"
    unset QT_QPA_PLATFORM LC_ALL LC_MESSAGES
    export LANG=C.UTF-8 XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
        XDG_RUNTIME_DIR="$WORK/runtime"
    exec sh tools/run
) >"$WORK/run.log" 2>&1 &
RUN=$!
PIDS="$PIDS $RUN"

WID=""
i=0
while [ -z "$WID" ]; do
    kill -0 "$RUN" 2>/dev/null || fail "tools/run ended before a window appeared"
    i=$((i + 1))
    [ "$i" -le "$BUILD_WAIT" ] || fail "no main window after $BUILD_WAIT s"
    sleep 1
    WID=$(xdotool search --name '^Velmora1\.1 - b68$' 2>/dev/null | head -n 1 || true)
done
# Let the first activation put its captions in place and the window paint.
sleep 2
eval "$(xdotool getwindowgeometry --shell "$WID")"
scrot -o "$OUT/start.png"
"$CHECK" "$OUT/start.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 6 || fail "no menu bar in $OUT/start.png"

timeout 10 xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
xdotool key --clearmodifiers ctrl+q
i=0
while kill -0 "$RUN" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le "$CLOSE_WAIT" ] || fail "Velmora did not end after Ctrl+Q"
    sleep 1
done
status=0
wait "$RUN" || status=$?
[ "$status" -eq 0 ] || fail "Velmora ended with $status"

INI="$WORK/config/Quistrel/Velmora.ini"
[ -f "$INI" ] || fail "no settings written"
for value in "Maximized=1" "Japanese=1" "EventWait=0"; do
    grep -qx "$value" "$INI" || fail "settings lack $value: $(cat "$INI")"
done
[ -d "$WORK/data/Quistrel/Velmora" ] || fail "no data folder"
echo "Velmora started with its menu bar and closed normally"
