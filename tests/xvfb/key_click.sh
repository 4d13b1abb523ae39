#!/usr/bin/env bash
# The station as an operator meets it, on a virtual X display: the real
# binary opens a project with one key and runs the exchange; the X pointer
# clicks the key twice and the default exchange file must follow (1, then 0);
# the main window is closed through its own File menu, the save question is
# answered No from the keyboard, and the process must end.
#
# usage: key_click.sh TARVEL MAKE_PROJECT
# (it runs itself again inside xvfb-run with --inside)
set -uo pipefail

WAIT=10          # s, for windows to appear
FILE_WAIT=3      # s, for the exchange (a tick every 40 ms) to write the file
EXIT_WAIT=5      # s, for the process to end after the close

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The exchange file as hex, one string ("" when missing).
file_hex() {
    [ -f "$1" ] && od -An -v -tx1 "$1" | tr -d ' \n'
}

# Describes the file for a failure message: its bytes and the value they hold.
describe_file() {
    echo "  $1: $(stat -c %s "$1" 2>/dev/null || echo missing) bytes: $(file_hex "$1")"
    if [ -f "$1" ]; then
        echo "  count $(od -An -t d4 -N 4 "$1" | tr -d ' '), value $(od -An -t f8 -j 4 -N 8 "$1" | tr -d ' ')"
    fi
}

# Waits until the file holds exactly `hex`.
wait_for_file() {
    local file=$1 hex=$2 what=$3
    local deadline=$((SECONDS + FILE_WAIT))
    while [ "$(file_hex "$file")" != "$hex" ]; do
        if [ $SECONDS -ge $deadline ]; then
            echo "expected $what: $hex" >&2
            describe_file "$file" >&2
            return 1
        fi
        sleep 0.05
    done
}

# The station's visible top-level windows (menus carry no name, only the class).
station_windows() {
    xdotool search --onlyvisible --class '^Tarvel$' 2>/dev/null
}

# The station's visible windows with their names, for failure messages.
show_windows() {
    echo "visible windows of the station:" >&2
    local w
    for w in $(station_windows); do
        echo "  $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" $(xdotool getwindowgeometry "$w" 2>/dev/null | tail -n +2 | tr -s ' \n' ' ')" >&2
    done
}

# The first visible window whose name matches, waited for.
find_window() {
    local found
    found=$(timeout "$WAIT" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -z "$found" ]; then
        echo "no window named \"$1\" within ${WAIT}s" >&2
        show_windows
        return 1
    fi
    echo "$found"
}

# The first visible station window of a type (_NET_WM_WINDOW_TYPE_<type>),
# waited for: a tool tip that comes up meanwhile is no menu and no question.
window_of_type() {
    local type=$1 deadline=$((SECONDS + WAIT)) w
    while [ $SECONDS -lt $deadline ]; do
        for w in $(station_windows); do
            if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "= _NET_WM_WINDOW_TYPE_$type\b"; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

# True while a visible window of that exact id exists.
window_shown() {
    station_windows | grep -qx "$1"
}

inside() {
    local tarvel=$1 dir=$2 x=$3 y=$4
    : >"$dir/inside-started"
    local data=$dir/000.dat
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 TARVEL_HOME=$dir/home
    "$tarvel" --run "$dir/project.cp" >"$dir/station.log" 2>&1 &
    local pid=$!
    # Whatever happens, no station outlives the scenario.
    trap 'if kill -0 '"$pid"' 2>/dev/null; then kill '"$pid"'; sleep 0.5; kill -9 '"$pid"' 2>/dev/null; fi' EXIT

    local main room
    main=$(find_window '^Control Center') || fail "the main window did not appear"
    room=$(find_window '^Key room$') || fail "the room did not appear"

    # Starting writes the outputs once: count 1, the key off (0.0).
    local off=010000000000000000000000 on=01000000000000000000f03f
    wait_for_file "$data" "$off" "the key's 0 written at start" || fail "the start wrote no output"

    xdotool mousemove --window "$room" "$x" "$y" click 1
    wait_for_file "$data" "$on" "1.0 after the first click" || { show_windows; fail "the first click did not reach $data"; }
    xdotool mousemove --window "$room" "$x" "$y" click 1
    wait_for_file "$data" "$off" "0.0 after the second click" || { show_windows; fail "the second click did not reach $data"; }
    # Out of the way, so no tool tip of the key comes up.
    xdotool mousemove 1000 740

    # No window manager here, and the menu's own mnemonics are Cyrillic
    # letters, which xdotool can only type by remapping the keyboard under
    # the station's feet. So the plain keys: Alt alone moves into the menu
    # bar, Down opens "&Файл", Up wraps to its last item "Вы&ход", Return.
    xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
    # Qt takes the focus change from its own event queue: let it arrive.
    sleep 0.3
    xdotool key alt
    sleep 0.2
    xdotool key Down
    local menu
    menu=$(window_of_type DROPDOWN_MENU) || { show_windows; fail "the File menu did not open from the keyboard"; }
    xdotool key Up Return
    local question
    question=$(window_of_type DIALOG) || { show_windows; fail "no save question after the exit item"; }
    # No, by its mnemonic: "&No", or "&Нет" where Qt speaks Russian.
    local key deadline
    for key in n Cyrillic_en; do
        xdotool windowfocus --sync "$question" 2>/dev/null || xdotool windowfocus "$question" 2>/dev/null
        # As above: a busy machine delivers the focus change late.
        sleep 0.3
        xdotool key "$key"
        deadline=$((SECONDS + 5))
        while window_shown "$question" && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
        window_shown "$question" || break
    done
    if window_shown "$question"; then
        show_windows
        fail "the save question did not take No from the keyboard"
    fi

    deadline=$((SECONDS + WAIT))
    while window_shown "$main" && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
    if window_shown "$main"; then
        show_windows
        fail "the main window stayed open after No"
    fi

    deadline=$((SECONDS + EXIT_WAIT))
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        show_windows
        echo "station output:" >&2
        sed 's/^/  /' "$dir/station.log" >&2
        fail "the station still runs ${EXIT_WAIT}s after its main window was closed"
    fi
    wait "$pid"
    local status=$?
    trap - EXIT
    [ $status -eq 0 ] || { sed 's/^/  /' "$dir/station.log" >&2; fail "the station ended with status $status"; }
    echo "PASS: both clicks reached $data; the station ended after the close"
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit $?
fi

[ $# -eq 2 ] || { echo "usage: $0 TARVEL MAKE_PROJECT" >&2; exit 2; }
tarvel=$1
make_project=$2
for tool in xvfb-run Xvfb xauth xdotool xprop od; do
    command -v "$tool" >/dev/null || fail "$tool is missing: install it with scripts/setup"
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-xvfb.XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$dir"' EXIT

point=$(QT_QPA_PLATFORM=offscreen "$make_project" "$dir" 2>"$dir/make.log") || {
    cat "$dir/make.log" >&2
    fail "the project could not be made"
}
read -r x y <<<"$point"

# xvfb-run -a picks a free display; when another test takes it first, the
# server fails before our part starts, and we try the next one.
for attempt in 1 2 3; do
    rm -f "$dir/inside-started"
    xvfb-run -a -e "$dir/xvfb.log" -s "-screen 0 1024x768x24 -nolisten tcp" \
        "$0" --inside "$tarvel" "$dir" "$x" "$y"
    status=$?
    [ -e "$dir/inside-started" ] && exit $status
    echo "Xvfb did not start (attempt $attempt):" >&2
    cat "$dir/xvfb.log" >&2
done
fail "no virtual display"
