#!/bin/sh
# The README's first command in a fresh clone, under Xvfb with a window
# manager, with empty settings, data and runtime folders: Velmora starts, a
# screenshot shows its main window with the menu bar and its five tool
# windows, Ctrl+Q ends it normally and its settings are written.
#   sh start_check.sh SOURCE CHECKER OUTPUT
# SOURCE: the sources (uncommitted changes are carried into the clone);
# CHECKER: the menu bar checker; OUTPUT: where the screenshot and logs stay.
set -eu
SRC=$1
CHECK=$2
BUILD_WAIT=900 # seconds for the release build and the window to appear
command -v git >/dev/null || { echo "missing git (sh tools/install-deps)"; exit 1; }
. "$(dirname "$0")/session.sh"
session_begin "$3"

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

display_begin 1280 800

# The first command of the README, in the clone, isolated from the user; it
# ends by running the program in its own process.
(
    cd "$WORK/velmora"
    unset QT_QPA_PLATFORM LC_ALL LC_MESSAGES
    export LANG=C.UTF-8 XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
        XDG_RUNTIME_DIR="$WORK/runtime"
    exec sh tools/run
) >"$WORK/run.log" 2>&1 &
VPID=$!
PIDS="$PIDS $VPID"

velmora_main "$BUILD_WAIT"
poll 30 tool_windows_up || fail "not every tool window is visible: $(cat "$WORK/windows")"
# Let the first activation put its captions in place and the windows paint.
sleep 2
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
scrot -o "$OUT/start.png"
"$CHECK" "$OUT/start.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 6 || fail "no menu bar in $OUT/start.png"

velmora_quit 30

INI="$WORK/config/Quistrel/Velmora.ini"
[ -f "$INI" ] || fail "no settings written"
for value in "Maximized=1" "Japanese=1" "EventWait=0"; do
    grep -qx "$value" "$INI" || fail "settings lack $value: $(cat "$INI")"
done
[ -d "$WORK/data/Quistrel/Velmora" ] || fail "no data folder"
echo "Velmora started with its menu bar and its five tool windows and closed normally"
