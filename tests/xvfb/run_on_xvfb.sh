#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own with Qt's xcb
# platform, so that the desktop's own dialogs (not the offscreen stand-ins)
# are what it meets.
#
# usage: run_on_xvfb.sh PROGRAM [ARGUMENTS...]
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2; exit 2; }
for tool in xvfb-run Xvfb xauth; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing: install it with scripts/setup" >&2; exit 1; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-xvfb.XXXXXX") || { echo "FAIL: no temporary folder" >&2; exit 1; }
trap 'rm -rf "$dir"' EXIT

# Qt's generic dialogs, whatever desktop the developer runs: a desktop's
# platform theme would put its own dialogs in their place.
export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION

# xvfb-run -a picks a free display; when another test takes it first, the
# server fails before the program starts, and we try the next one.
for attempt in 1 2 3; do
    rm -f "$dir/started"
    xvfb-run -a -e "$dir/xvfb.log" -s "-screen 0 1024x768x24 -nolisten tcp" \
        sh -c ': >"$0" && exec "$@"' "$dir/started" "$@"
    status=$?
    [ -e "$dir/started" ] && exit $status
    echo "Xvfb did not start (attempt $attempt):" >&2
    cat "$dir/xvfb.log" >&2
done
echo "FAIL: no virtual display" >&2
exit 1
