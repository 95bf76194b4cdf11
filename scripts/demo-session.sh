#!/usr/bin/env bash
# The scripted session: installs the build's jex.dll into the Wine prefix the way the installer
# does (copied into the install folder, registered with regsvr32, the folder recorded), makes a
# few real bookmarks, then runs jexdemo.exe, which jumps a real file dialog and a real explorer
# window through the menu, adds and removes a bookmark and shows the About box.
# Runs inside scripts/with-wine.sh (WINEPREFIX, JEX_BUILD_DIR and a display are set).
#   scripts/demo-session.sh [--interactive] [--clean-up]
#     --interactive  afterwards, leave a dialog open for a person to try the menu
#     --clean-up     unregister and remove the installation at the end (the test suite's run)
set -euo pipefail

interactive=""
clean_up=""
for arg in "$@"; do
    case "$arg" in
        --interactive) interactive=--interactive ;;
        --clean-up) clean_up=1 ;;
        *) echo "demo-session: unknown option $arg" >&2; exit 2 ;;
    esac
done

build="${JEX_BUILD_DIR:?run through scripts/with-wine.sh}"
loader=wine
[ "${WINEARCH:-win32}" = win64 ] && loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
win() { "$loader" "$@" 2> >(grep -v '^Read access denied for device' >&2); }

install_dir='C:\Program Files\Jex'
install_unix="$WINEPREFIX/drive_c/Program Files/Jex"
bookmarks='C:\Program Files\Jex\Bookmarks'
shots="$build/demo-shots"

uninstall() {
    win regsvr32 /s /u "$install_dir\\jex.dll" || true
    win reg delete 'HKCU\SOFTWARE\Jex' /f >/dev/null 2>&1 || true
    rm -rf "$install_unix" "$WINEPREFIX/drive_c/Jex demo"
}
[ -n "$clean_up" ] && trap uninstall EXIT

echo "== Installing into $WINEPREFIX"
rm -rf "$install_unix"
mkdir -p "$install_unix/Bookmarks" "$shots"
cp "$build/bin/jex.dll" "$install_unix/"
win regsvr32 /s "$install_dir\\jex.dll"
win reg add 'HKCU\SOFTWARE\Jex' /v 'Install Folder' /d "$install_dir\\" /f >/dev/null
echo "   registered $install_dir\\jex.dll; install folder recorded"

echo "== Sample bookmarks in $bookmarks"
link() { win "$build/bin/jexhost.exe" mklink "$2" "$bookmarks\\$1.lnk" >/dev/null && echo "   $1 -> $2"; }
link "Documents" 'C:\users\Public\Documents'
link "Windows" 'C:\windows'
link "Jex bookmarks" "$bookmarks"
link "Win.ini" 'C:\windows\win.ini'
printf '[InternetShortcut]\r\nURL=https://www.winehq.org/\r\n' >"$install_unix/Bookmarks/WineHQ.url"
echo "   WineHQ -> https://www.winehq.org/"

win "$build/bin/jexdemo.exe" --shots "$shots" $interactive
