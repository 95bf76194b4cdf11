#!/usr/bin/env bash
# Builds Jex, installs it into a fresh Wine prefix and shows, through the shell host jexhost,
# what the module reports: its class object and the menus it builds for a folder background,
# a selected folder, a selected file and the desktop. Then the scripted session (jexdemo) uses
# the menu in real windows: a file dialog and an explorer window jump to bookmarks, a bookmark
# is added and removed, the About box is shown; screenshots go to BUILD_DIR/demo-shots.
#   scripts/demo.sh [BUILD_DIR]   (default build/win32, configured with the win32 preset)
#   scripts/demo.sh --built BUILD_DIR   (no packages, no build: the test suite's run)
# With a display of your own (DISPLAY set), a dialog is left open at the end to try by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside" ]; then
    if [ "${1:-}" = "--built" ]; then
        build="${2:?scripts/demo.sh --built BUILD_DIR}"
        export JEX_DEMO_INTERACTIVE=""
        # A display of its own, not the suite's: Wine closes an open menu when its window loses
        # the X focus, which a window left there by another test's program could take.
        unset DISPLAY
    else
        build="${1:-build/win32}"
        # with-wine.sh starts a private Xvfb only when no display is set.
        export JEX_DEMO_INTERACTIVE="${DISPLAY:+--interactive}"
        echo "== Step 1: packages"
        bash scripts/setup.sh
        echo "== Step 2: build ($build: the module, the shell host and the demo's tools)"
        cmake --preset win32 -B "$build" >/dev/null
        # Not the test suite: GoogleTest and the test programs are most of a full build.
        cmake --build "$build" --target jex jexhost jexdemo jexhook appwiz shellwindows desktop_holder
    fi
    prefix="$(cd "$build" && pwd)/demo-prefix"
    echo "== Step 3: a fresh Wine prefix ($prefix)"
    rm -rf "$prefix"
    # The tests' stalled share is no part of the demo.
    JEX_WINEPREFIX="$prefix" JEX_WITHOUT_STALLED_SHARE=1 scripts/with-wine.sh "$build" bash scripts/demo.sh --inside
    exit $?
fi

# Inside scripts/with-wine.sh: WINEPREFIX, JEX_BUILD_DIR and a display are set.
build="$JEX_BUILD_DIR"
source "$build/build-facts.sh"
# A 64-bit build's prefix is win64: its programs, reg and regsvr32 included, must be the 64-bit
# ones, or they see the 32-bit registry view.
source scripts/wine-env.sh
win() { $wine_layout "$wine_loader" "$@" 2> >(grep -v '^Read access denied for device' >&2); }
# Each argument as the shell reads it back: quoted when it holds anything but plain characters.
quoted() {
    local out="" arg
    for arg in "$@"; do
        if [[ "$arg" =~ ^[A-Za-z0-9_./:=+-]+$ ]]; then out+=" $arg"; else out+=" '${arg//\'/\'\\\'\'}'"; fi
    done
    echo "${out# }"
}
# Twice in a busy suite's runs a jexhost that had printed all its lines was then ended by
# SIGKILL from outside (its Wine loader; the sender is not found). Its report stands, so that
# ending is said and the demo goes on; any other failure still ends the demo.
host() {
    echo "   \$ jexhost $(quoted "$@")"
    local status=0
    win "$build/bin/jexhost.exe" "$@" | tr -d '\r' | sed 's/^/   /' || status=${PIPESTATUS[0]}
    if [ "$status" -eq 137 ]; then
        echo "   (jexhost was ended by SIGKILL after the lines above)"
    elif [ "$status" -ne 0 ]; then
        return "$status"
    fi
}

install_dir='C:\Program Files\Jex'
install_unix="$WINEPREFIX/drive_c/Program Files/Jex"
bookmarks="$install_dir\\Bookmarks"

echo "== Step 4: install and register $install_dir\\jex.dll"
mkdir -p "$install_unix/Bookmarks"
cp "$build/bin/jex.dll" "$install_unix/"
win regsvr32 "$install_dir\\jex.dll" | tr -d '\r' | sed 's/^/   /'
win reg query "HKCR\\CLSID\\$jex_class_id\\InprocServer32" | tr -d '\r' | grep -v '^$' | sed 's/^/   /'
echo "   (a module path with a space is registered in its short form: C:\\PROG~FBU is Wine's short name of C:\\Program Files)"

echo "== Step 5: record the install folder"
win reg add 'HKCU\SOFTWARE\Jex' /v 'Install Folder' /d "$install_dir" /f >/dev/null
win reg query 'HKCU\SOFTWARE\Jex' /v 'Install Folder' | tr -d '\r' | grep -v '^$' | sed 's/^/   /'

echo "== Step 6: sample folders and bookmarks in $bookmarks"
# Wine opens the menus' windows on the X display, so the commands need one (this run's private
# Xvfb ends with it).
echo "   (to paste the jexhost commands below, in a shell whose DISPLAY is set (your screen, or an Xvfb of your own: Xvfb :7 & export DISPLAY=:7): export WINEPREFIX=$(quoted "$WINEPREFIX"); jexhost() { ${wine_layout:+$wine_layout }$wine_loader $(quoted "$build/bin/jexhost.exe") \"\$@\"; })"
mkdir -p "$WINEPREFIX/drive_c/Projects/Website"
printf 'Things to do\r\n' >"$WINEPREFIX/drive_c/Projects/Notes.txt"
printf '<!doctype html>\r\n<title>Home</title>\r\n' >"$WINEPREFIX/drive_c/Projects/Website/index.html"
printf 'body { margin: 0 }\r\n' >"$WINEPREFIX/drive_c/Projects/Website/style.css"
host mklink 'C:\Projects' "$bookmarks\\Projects.lnk"
host mklink 'C:\Projects\Website' "$bookmarks\\Website.lnk"
host mklink 'C:\Projects\Notes.txt' "$bookmarks\\Notes.lnk"
printf '[InternetShortcut]\r\nURL=https://www.winehq.org/\r\n\r\n' >"$install_unix/Bookmarks/WineHQ.url"
echo "   $bookmarks\\WineHQ.url -> https://www.winehq.org/"
echo "   (a folder in the bookmarks folder is a group: a submenu of its own bookmarks)"
mkdir -p "$WINEPREFIX/drive_c/Projects/Clients/Acme" "$WINEPREFIX/drive_c/Projects/Clients/Globex" "$install_unix/Bookmarks/Clients"
host mklink 'C:\Projects\Clients\Acme' "$bookmarks\\Clients\\Acme.lnk"
host mklink 'C:\Projects\Clients\Globex' "$bookmarks\\Clients\\Globex.lnk"

echo "== Step 7: the class object, created through the registry"
host classobject

echo "== Step 8: right-click on the background of C:\\Projects in an Explorer window"
host menu --background 'C:\Projects' --window CabinetWClass --flags explore

echo "== Step 9: right-click on the selected folder C:\\Projects\\Website"
host menu --select 'C:\Projects\Website'

echo "== Step 10: right-click on the selected file C:\\Projects\\Notes.txt"
host menu --select 'C:\Projects\Notes.txt'

echo "== Step 11: right-click on the desktop"
echo "   (the desktop is no folder of its own to bookmark: its menu has the bookmarks, no Add or Remove)"
host menu --desktop

echo "== Step 12: choose Projects in an Explorer window: through the window's browser, the site"
host menu --background 'C:\Projects\Website' --window CabinetWClass --invoke 1 --site

echo "== Step 13: the same without a site: the path is typed into the window's Edit box"
host menu --background 'C:\Projects\Website' --window CabinetWClass --invoke 1 --no-site

echo "== Step 14: Windows 11's own menu: the command of the sparse package, driven as Explorer drives it"
echo "   (Wine's shell never asks an IExplorerCommand: jexhost makes it through the module, sets a site with a folder view and a browser, and asks it)"
host command --module "$install_dir\\jex.dll" --background 'C:\Projects\Website' --invoke 3

echo "== Step 15: the menu in real windows (jexdemo), in the folders C:\\Jex demo\\Start here and C:\\Jex demo\\New bookmark"
mkdir -p "$build/demo-shots"
# Unbuffered: with a display of your own the last line asks you to try the dialog.
win "$build/bin/jexdemo.exe" --shots "$build/demo-shots" ${JEX_DEMO_INTERACTIVE:-} | sed -u 's/\r$//; s/^/   /'

echo "== Done: the module is registered in $WINEPREFIX; screenshots in $build/demo-shots"
echo "== Next: with a display of your own, DISPLAY=:0 scripts/demo.sh leaves a dialog open to right-click; scripts/test.sh runs the tests"
