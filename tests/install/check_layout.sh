#!/usr/bin/env bash
# Installs the build into a staging prefix and checks that everything lies
# where a desktop looks for it: the program, its menu entry and icon, the
# file types of projects and panels, the D-Bus activation of the automation
# server and the user guide.
# Usage: check_layout.sh BUILD_DIR RESOURCES_DIR
set -euo pipefail
build=$1
resources=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

fail() { echo "check_layout: $*" >&2; exit 1; }
expect() { [ -f "$stage/$1" ] || fail "$1 is not installed"; }

cmake --install "$build" --prefix "$stage" > /dev/null

expect bin/tarvel
[ -x "$stage/bin/tarvel" ] || fail "bin/tarvel is not executable"
"$stage/bin/tarvel" --version | grep -q '^Tarvel ' || fail "the installed program does not start"

desktop=share/applications/tarvel.desktop
expect "$desktop"
desktop-file-validate "$stage/$desktop" || fail "$desktop does not validate"
grep -qx 'Exec=tarvel %f' "$stage/$desktop" || fail "$desktop does not pass the file to the program"
grep -qx 'MimeType=application/x-tarvel-project;' "$stage/$desktop" || fail "$desktop does not offer to open projects"
icon=$(sed -n 's/^Icon=//p' "$stage/$desktop")
expect "share/icons/hicolor/scalable/apps/$icon.svg"

# The types as a desktop sees them once its MIME database is rebuilt.
expect share/mime/packages/tarvel.xml
update-mime-database "$stage/share/mime" || fail "the MIME types do not build"
grep -qx 'application/x-tarvel-project:\*\.cp' <(cut -d: -f2- "$stage/share/mime/globs2") \
    || fail "no glob *.cp for projects"
grep -qx 'application/x-tarvel-panel:\*\.cr' <(cut -d: -f2- "$stage/share/mime/globs2") \
    || fail "no glob *.cr for panels"
grep -aq 'application/x-tarvel-panel' "$stage/share/mime/magic" && grep -aq 'TPF0' "$stage/share/mime/magic" \
    || fail "no signature for panel files"

# D-Bus starts the installed program itself, wherever the prefix put it.
service=share/dbus-1/services/Tarvel.GXServer.service
expect "$service"
grep -qx 'Name=Tarvel.GXServer' "$stage/$service" || fail "$service names another service"
grep -qx "Exec=$stage/bin/tarvel --automation" "$stage/$service" || fail "$service starts another program"

# Every help page, where the About box looks for the guide from the program's folder.
diff <(cd "$resources/help" && ls) <(cd "$stage/share/tarvel/help" && ls) || fail "the guide is not complete"
[ -f "$stage/bin/../share/tarvel/help/index.html" ] || fail "the guide's contents are not beside the program"
echo "check_layout: installed layout is complete"
