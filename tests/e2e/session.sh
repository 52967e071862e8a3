# Sourced by the window checks: a display of our own with a window manager,
# folders that isolate the program from the user, waiting by polling, and
# the program's windows as xdotool sees them.

E2E_DIR=$(cd "$(dirname "$0")" && pwd)
TITLE_MAIN='Velmora1.1 - b68'
TITLE_BOX='Velmora1.1'

# session_begin OUT: checks the tools, makes WORK with empty settings, data
# and runtime folders; OUT keeps the screenshots, and a failure prints the
# logs.
session_begin() {
    OUT=$1
    for tool in Xvfb openbox xdotool scrot xwininfo xprop; do
        command -v "$tool" >/dev/null || { echo "missing $tool (sh tools/install-deps)"; exit 1; }
    done
    mkdir -p "$OUT"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmora-e2e-XXXXXX")
    PIDS=""
    trap session_end EXIT
    mkdir -p "$WORK/config" "$WORK/data" "$WORK/runtime"
    chmod 700 "$WORK/runtime"
}

session_end() {
    for pid in $PIDS; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}

fail() {
    echo "FAILED: $*"
    if [ -n "${VPID:-}" ] && kill -0 "$VPID" 2>/dev/null; then
        echo "--- windows"
        velmora_windows
    fi
    for log in "$WORK"/*.log; do
        [ -f "$log" ] && { echo "--- $(basename "$log")"; tail -n 40 "$log"; }
    done
    exit 1
}

# poll SECONDS COMMAND...: runs the command every 0.2 s until it succeeds;
# status 1 when it has not within the time.
poll() {
    deadline=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# The window manager has announced itself on the root window.
wm_up() {
    xdotool get_desktop >/dev/null 2>&1
}

# Xvfb runs and takes connections on the display it wrote.
display_ready() {
    kill -0 "$XVFB" 2>/dev/null || return 1
    [ -s "$WORK/display" ] || return 1
    DISPLAY=":$(cat "$WORK/display")"
    export DISPLAY
    xdotool getdisplaygeometry >/dev/null 2>&1
}

# display_begin WIDTH HEIGHT: Xvfb on a free display number, and openbox.
# Servers starting at the same moment may race for a number: a start that
# does not come up is tried again.
display_begin() {
    tries=0
    while :; do
        tries=$((tries + 1))
        rm -f "$WORK/display"
        Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp 3>"$WORK/display" \
            >>"$WORK/xvfb.log" 2>&1 &
        XVFB=$!
        poll 20 display_ready && break
        kill "$XVFB" 2>/dev/null || true
        [ "$tries" -lt 3 ] || fail "Xvfb did not start"
    done
    PIDS="$PIDS $XVFB"
    openbox >"$WORK/openbox.log" 2>&1 &
    PIDS="$PIDS $!"
    poll 20 wm_up || fail "openbox did not start"
}

# velmora_begin PROGRAM LOG [FILE]: starts the program in WORK with the
# isolated folders; VPID is its process.
velmora_begin() {
    program=$1
    log=$2
    shift 2
    (
        cd "$WORK"
        unset QT_QPA_PLATFORM LC_ALL LC_MESSAGES
        export LANG=C.UTF-8 XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
            XDG_RUNTIME_DIR="$WORK/runtime"
        # A build with the sanitizers: what system libraries leak is not ours.
        export LSAN_OPTIONS="suppressions=$E2E_DIR/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
        exec "$program" "$@"
    ) >"$WORK/$log" 2>&1 &
    VPID=$!
    PIDS="$PIDS $VPID"
}

# The visible windows of the program, one "ID<tab>NAME" a line.
velmora_windows() {
    for wid in $(xdotool search --onlyvisible --pid "$VPID" 2>/dev/null); do
        printf '%s\t%s\n' "$wid" "$(xdotool getwindowname "$wid" 2>/dev/null)"
    done
}

# The visible window of the program whose name is exactly NAME.
window_named() {
    velmora_windows | awk -F '\t' -v name="$1" '$2 == name { print $1; exit }'
}

# The first visible window of the program whose name matches the extended
# regular expression.
window_matching() {
    velmora_windows | awk -F '\t' -v re="$1" '$2 ~ re { print $1; exit }'
}

# The tool palette has no name of its own; the system may give it the
# program's.
PALETTE='^(velmora)?$'

# The tool windows' names as a first start shows them (Japanese).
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

# frame_inside WID: the window with its frame (the extents the window manager
# gives it) lies wholly on the screen; FRAME tells where it is.
frame_inside() {
    FRAME="no frame yet"
    geometry=$(xwininfo -id "$1") || return 1
    left=$(echo "$geometry" | awk '/Absolute upper-left X:/ { print $4 }')
    top=$(echo "$geometry" | awk '/Absolute upper-left Y:/ { print $4 }')
    width=$(echo "$geometry" | awk '/^ *Width:/ { print $2 }')
    height=$(echo "$geometry" | awk '/^ *Height:/ { print $2 }')
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] || return 1
    IFS=, read -r fl fr ft fb <<EOF_EXTENTS
$extents
EOF_EXTENTS
    set -- $(xdotool getdisplaygeometry)
    FRAME="($((left - fl)), $((top - ft))) to ($((left + width + fr)), $((top + height + fb))) on $1 x $2"
    [ $((left - fl)) -ge 0 ] && [ $((top - ft)) -ge 0 ] &&
        [ $((left + width + fr)) -le "$1" ] && [ $((top + height + fb)) -le "$2" ]
}

# The tool windows that stand where document windows open (the preview,
# the layer list and the palette below the preview) go to the right of the
# screen; status 1 while one of them is not up.
tools_aside() {
    for name in '^プレビュー表示$' '^レイヤ' "$PALETTE"; do
        wid=$(window_matching "$name")
        [ -n "$wid" ] || return 1
        xdotool windowmove "$wid" 900 40 || return 1
    done
}

main_window_up() {
    kill -0 "$VPID" 2>/dev/null || fail "Velmora ended early"
    MAIN=$(window_named "$TITLE_MAIN")
    [ -n "$MAIN" ]
}

# velmora_main SECONDS: waits for the main window; MAIN is its id.
velmora_main() {
    poll "$1" main_window_up || fail "no main window after $1 s"
}

box_up() {
    BOX=$(window_named "$TITLE_BOX")
    [ -n "$BOX" ]
}

box_gone() {
    ! box_up
}

# answer_step: done once no box is up; else Return to the box (OK, or the
# question's default Yes).
answer_step() {
    box_up || return 0
    timeout 10 xdotool windowactivate --sync "$BOX" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
    sleep 0.5
    box_gone
}

# answer_box SECONDS: waits for a message box of the program and answers it.
answer_box() {
    poll "$1" box_up || fail "no message box after $1 s"
    poll 20 answer_step || fail "the message box does not close"
}

quit_step() {
    kill -0 "$VPID" 2>/dev/null || return 0
    box_up && answer_step
    return 1
}

# velmora_quit SECONDS: Ctrl+Q on the main window, Yes to the question when
# there is one, and the program ends normally.
velmora_quit() {
    timeout 10 xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers ctrl+q
    poll "$1" quit_step || fail "Velmora did not end after Ctrl+Q"
    status=0
    wait "$VPID" || status=$?
    [ "$status" -eq 0 ] || fail "Velmora ended with $status"
}
