#!/usr/bin/env bash
# Installer round trip in a fresh Wine prefix: silent install, what it wrote, a menu built by
# the installed module through jexhost, silent uninstall while a host still has the module
# loaded, what it left; then a reinstall over the kept bookmarks and an uninstall that
# deletes them. The sparse package of Windows 11's own menu lies beside the installer, as it is
# shipped: under Wine both logs say the package was skipped, and the files its manifest names
# in the install folder are there.
#   round_trip.sh INSTALLER ARCH SCOPE WORK_DIR MODULE32 MODULE64 HOST32 HOST64 BUILD_DIR
#   ARCH: win32 or win64 (the prefix); SCOPE: user (default install) or machine (/ALLUSERS);
#   BUILD_DIR: the build, for its class id and the expected registration table
set -uo pipefail

installer=$1 arch=$2 scope=$3 work=$4 module32=$5 module64=$6 host32=$7 host64=$8
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$9/build-facts.sh"
# ShellClasses, HandlersSubkey, HandlerName, ServerSubkey, ApprovedKey and the values' data.
source "$9/expected-registration.sh"

readonly ID=$jex_class_id
readonly UNINSTALL='Software\Microsoft\Windows\CurrentVersion\Uninstall\Jex'

WINEPREFIX="$work/prefix-$arch-$scope"
WINEARCH=$arch
source "$repo/scripts/wine-env.sh"

failures=0
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
# Every Wine program is bounded, so a hang fails a check instead of the whole run.
wine_bounded() { timeout 120 $wine_layout "$wine_loader" "$@"; }
run() { wine_bounded "$@" 2>/dev/null | tr -d '\r'; }
winpath() { run winepath -w "$1"; }
unixpath() { run winepath -u "$1"; }

# Registry views: a win64 prefix keeps 32-bit HKLM keys apart (Wow6432Node). Setup is a
# 32-bit program, so its own entries are in the 32-bit view.
views=("") setup_view=""
[ "$arch" = win64 ] && views=(/reg:64 /reg:32) setup_view=/reg:32
# value VIEW KEY [NAME]: the data of a value (the default one without NAME); fails when missing.
value() {
    local view=$1 key=$2 name=${3-} out
    local which=(/ve)
    [ -n "$name" ] && which=(/v "$name")
    out=$(run reg query "$key" "${which[@]}" $view) || return 1
    grep -q 'REG_' <<<"$out" || return 1
    sed -n 's/^    .*    REG_[A-Z_]*    //p' <<<"$out" | head -n 1
}
value_is() { [ "$(value "$@" 2>/dev/null)" = "$EXPECTED" ]; }
no_value() { ! value "$@" >/dev/null 2>&1; }
no_key() { ! run reg query "$2" $1 >/dev/null 2>&1; }
same_file() { [ -f "$1" ] && [ -f "$2" ] && [ "$(realpath "$1")" = "$(realpath "$2")" ]; }
# The module path as registered: the short form when the long one has a space.
registered_module_is() { # VIEW CLASSES_ROOT UNIX_FILE
    local path
    path=$(value "$1" "$2\\CLSID\\$ID\\$ServerSubkey") || return 1
    [[ $path != *" "* ]] && same_file "$(unixpath "$path")" "$3"
}

stop_all() {
    [ -n "${holder_pid:-}" ] && kill "$holder_pid" 2>/dev/null
    wineserver -k >/dev/null 2>&1
    if [ -n "${server_pid:-}" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    holder_pid="" server_pid=""
    stop_xvfb
}
trap stop_all EXIT

# A display of its own: a fresh prefix's start-up stays off the screen the rest of the suite
# works on.
source "$repo/scripts/xvfb.sh"
start_xvfb || exit 1

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
$wine_layout "$wine_loader" wineboot -i >/dev/null 2>&1
bash "$repo/scripts/prefix-setup.d/no-crash-debugger.sh"
wineserver -w
wineserver -f -p </dev/null >/dev/null 2>&1 &
server_pid=$!

if [ "$scope" = machine ]; then
    classes='HKLM\Software\Classes' approved_root=HKLM other_classes='HKCU\Software\Classes' other_root=HKCU
    options=(/S /ALLUSERS)
else
    classes='HKCU\Software\Classes' approved_root=HKCU other_classes='HKLM\Software\Classes' other_root=HKLM
    options=(/S)
fi
host=$host32 held_module=jex.dll
[ "$arch" = win64 ] && host=$host64 held_module='x64\jex.dll'

# --- install
wine_bounded "$(winpath "$installer")" "${options[@]}" >/dev/null 2>&1
check "silent install exits with 0" [ $? -eq 0 ]

install_folder=$(value "" 'HKCU\SOFTWARE\Jex' 'Install Folder')
check "\"Install Folder\" is recorded under HKCU\\SOFTWARE\\Jex" [ -n "$install_folder" ]
if [ "$scope" = machine ]; then
    check "machine-wide default folder: $install_folder" [ "$install_folder" = 'C:\Program Files\Jex' ]
else
    check "per-user default folder: $install_folder" \
        bash -c '[[ $1 == C:\\users\\*\\AppData\\Local\\Programs\\Jex ]]' _ "$install_folder"
fi
dir=$(unixpath "$install_folder")
check "the install folder exists" [ -d "$dir" ]
check "jex.dll is the 32-bit module" cmp -s "$dir/jex.dll" "$module32"
if [ "$arch" = win64 ]; then
    check "x64\\jex.dll is the 64-bit module" cmp -s "$dir/x64/jex.dll" "$module64"
else
    check "no 64-bit module on 32-bit Windows" [ ! -e "$dir/x64" ]
fi
check "Tour\\index.html is shipped" grep -q '<title>A tour of Jex</title>' "$dir/Tour/index.html"
check "the bookmarks folder is created" [ -d "$dir/Bookmarks" ]
check "the uninstaller is installed" [ -f "$dir/uninstall.exe" ]
EXPECTED=$install_folder
check "the uninstall entry names the folder" value_is "$setup_view" "$approved_root\\$UNINSTALL" InstallLocation

# --- Windows 11's own menu: skipped under Wine, and said so
temp_dir=$(unixpath "$(run cmd /c echo %TEMP%)")
log_says() { [ -f "$temp_dir/$1" ] && grep -qF "$2" "$temp_dir/$1"; }
check "the setup log says the package was skipped under Wine" \
    log_says "Jex setup.log" "Windows 11 menu: skipped, running under Wine."
package="$(dirname "$installer")/jex-sparse.msix"
check "jex-sparse.msix lies beside the installer" [ -f "$package" ]
if [ "$arch" = win64 ]; then
    # Windows 11 is 64-bit: what the manifest names outside the package is in the install folder.
    named=$(unzip -p "$package" AppxManifest.xml | grep -o -e 'Path="[^"]*"' -e 'Executable="[^"]*"' | sed 's/^[A-Za-z]*="\(.*\)"$/\1/')
    check "the package's manifest names files of the install folder" [ -n "$named" ]
    while IFS= read -r file; do
        [ -n "$file" ] && check "the install folder holds $file, which the package names" [ -f "$dir/$(tr '\\' / <<<"$file")" ]
    done <<<"$named"
fi

if [ "$arch" = win64 ]; then
    check "64-bit registration names x64\\jex.dll" registered_module_is /reg:64 "$classes" "$dir/x64/jex.dll"
    # Wine keeps one view of HKCU\Software\Classes\CLSID (Windows redirects it for 32-bit
    # programs), so the 32-bit per-user entry cannot be told apart there.
    [ "$scope" = machine ] &&
        check "32-bit registration names jex.dll" registered_module_is /reg:32 "$classes" "$dir/jex.dll"
else
    check "registration names jex.dll" registered_module_is "" "$classes" "$dir/jex.dll"
fi
EXPECTED=$ClassTitle
check "class key $classes\\CLSID\\$ID" value_is "${views[0]}" "$classes\\CLSID\\$ID"
EXPECTED=$ThreadingModel
check "ThreadingModel $ThreadingModel" value_is "${views[0]}" "$classes\\CLSID\\$ID\\$ServerSubkey" ThreadingModel
EXPECTED=$ID
for class in "${ShellClasses[@]}"; do
    check "handler key under $class" value_is "" "$classes\\$class\\$HandlersSubkey\\$HandlerName"
done
EXPECTED=$ApprovedTitle
check "approved value under $approved_root" value_is "${views[0]}" "$approved_root\\$ApprovedKey" "$ID"
for view in "${views[@]}"; do
    check "no class key under $other_classes $view" no_key "$view" "$other_classes\\CLSID\\$ID"
    check "no approved value under $other_root $view" no_value "$view" "$other_root\\$ApprovedKey" "$ID"
done

# --- the installed module builds a menu
printf '[InternetShortcut]\r\nURL=http://example.com/\r\n' >"$dir/Bookmarks/Example.url"
run "$host" mklink 'C:\windows' "$install_folder\\Bookmarks\\Windows.lnk" >/dev/null
check "a folder bookmark is made" [ -f "$dir/Bookmarks/Windows.lnk" ]
if [ "$scope" = user ]; then
    # Wine's HKEY_CLASSES_ROOT leaves out HKCU\Software\Classes, which Windows merges in; the
    # per-user class entries are copied to the machine's classes for the hosts alone.
    run reg copy "$classes\\CLSID\\$ID" "HKLM\\Software\\Classes\\CLSID\\$ID" /s /f ${views[0]} >/dev/null
fi
# On failure it prints what the host printed, Wine's errors among it, and how it ended: a Wine
# start that fails ends at once with status 1 before the program prints anything.
menu_shows_module() { # HOST UNIX_MODULE
    local out loaded status started=$SECONDS
    out=$(wine_bounded "$1" menu --background 'C:\windows' 2>&1 | tr -d '\r' | grep -v '^Read access denied for device'
        exit "${PIPESTATUS[0]}")
    status=$?
    loaded=$(sed -n 's/^module loaded: //p' <<<"$out")
    same_file "$(unixpath "$loaded")" "$2" &&
        grep -q '^\[1\] "Bookmarks" popup default' <<<"$out" &&
        grep -q '"Example" id=0x0001 offset=0' <<<"$out" &&
        grep -q '"Windows" id=0x0002 offset=1 checkmarks=none/CF' <<<"$out" &&
        grep -q '"Remove" id=0x0004 offset=3 default' <<<"$out" && return 0
    sed 's/^/      /' <<<"$out"
    echo "      (the host ended with status $status after $((SECONDS - started)) s$([ "$status" -eq 124 ] && echo ', stopped by the time limit'))"
    return 1
}
if [ "$arch" = win64 ]; then
    check "a 64-bit host gets the menu from x64\\jex.dll" menu_shows_module "$host64" "$dir/x64/jex.dll"
    [ "$scope" = machine ] &&
        check "a 32-bit host gets the menu from jex.dll" menu_shows_module "$host32" "$dir/jex.dll"
else
    check "a host gets the menu from jex.dll" menu_shows_module "$host32" "$dir/jex.dll"
fi

# --- uninstall while a host holds the module (as a running Explorer does)
held_output="$work/held-$arch-$scope.txt"
timeout 120 $wine_layout "$wine_loader" "$host" menu --background 'C:\windows' --invoke 99 --pump 60000 >"$held_output" 2>&1 &
holder_pid=$!
# However slowly Wine starts, the host either reaches the command (and then holds the module
# for its pump) or ends; its own time limit bounds the wait.
while ! grep -q '^InvokeCommand' "$held_output" && kill -0 "$holder_pid" 2>/dev/null; do
    sleep 0.1
done
held_pattern="module loaded: .*$(sed 's/\\/\\\\/g' <<<"$held_module")"
check "a host holds $held_module" grep -q "$held_pattern" "$held_output"
if ! grep -q "$held_pattern" "$held_output"; then
    tr -d '\r' <"$held_output" | grep -v '^Read access denied for device' | sed 's/^/      /'
    if ! kill -0 "$holder_pid" 2>/dev/null; then
        wait "$holder_pid"
        echo "      (the host ended with status $?)"
        holder_pid=""
    fi
fi
[ "$scope" = user ] && run reg delete "HKLM\\Software\\Classes\\CLSID\\$ID" /f ${views[0]} >/dev/null

# The uninstaller normally copies itself away and returns at once; run from a copy with _?=
# it is the same program, waited for. _?= must not be quoted, so it gets the short path.
uninstall() {
    cp "$dir/uninstall.exe" "$work/uninstall-$arch-$scope.exe"
    wine_bounded "$(winpath "$work/uninstall-$arch-$scope.exe")" /S "$@" "_?=$(run winepath -s "$install_folder")" \
        >/dev/null 2>&1
}
uninstall
check "silent uninstall exits with 0" [ $? -eq 0 ]

for view in "${views[@]}"; do
    check "class key removed $view" no_key "$view" "$classes\\CLSID\\$ID"
    check "approved value removed $view" no_value "$view" "$approved_root\\$ApprovedKey" "$ID"
done
for class in "${ShellClasses[@]}"; do
    check "handler key under $class removed" no_key "" "$classes\\$class\\$HandlersSubkey\\$HandlerName"
done
check "\"Install Folder\" removed" no_key "" 'HKCU\SOFTWARE\Jex'
check "uninstall entry removed" no_key "$setup_view" "$approved_root\\$UNINSTALL"
check "the uninstall log says the package was skipped under Wine" \
    log_says "Jex uninstall.log" "Windows 11 menu: skipped, running under Wine."
check "jex.dll removed" [ ! -e "$dir/jex.dll" ]
check "x64 folder removed" [ ! -e "$dir/x64" ]
check "Tour removed" [ ! -e "$dir/Tour" ]
check "uninstaller removed" [ ! -e "$dir/uninstall.exe" ]
check "bookmarks kept" test -f "$dir/Bookmarks/Example.url" -a -f "$dir/Bookmarks/Windows.lnk"
check "nothing but the bookmarks is left" [ "$(ls -A "$dir")" = Bookmarks ]

# The held module was moved out of the folder and waits for the next restart or logon.
held_unix="$dir/$(tr '\\' / <<<"$held_module")"
held_bytes=$module32
[ "$arch" = win64 ] && held_bytes=$module64
if [ "$scope" = machine ]; then
    pending=$(run reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations)
    moved=$(sed 's/\\0/\n/g' <<<"$pending" | grep -o '[A-Z]:\\.*\.tmp$' | head -n 1)
    check "the held module is deleted at the next restart" [ -n "$moved" ]
else
    cleanup=$(run reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce' | grep 'Jex cleanup')
    moved=$(sed -n 's/.*\/c del \/f \/q "\(.*\)"$/\1/p' <<<"$cleanup")
    check "the held module is deleted at the next logon" [ -n "$moved" ]
fi
[ -n "$moved" ] && check "the moved file is the held module" cmp -s "$(unixpath "$moved")" "$held_bytes"
kill "$holder_pid" 2>/dev/null
wait "$holder_pid" 2>/dev/null
holder_pid=""
if [ "$scope" = machine ] && [ -n "$moved" ]; then
    run wineboot -r >/dev/null
    check "a restart deletes the moved module" [ ! -e "$(unixpath "$moved")" ]
fi

# --- reinstall over the kept bookmarks, then uninstall with /DELETEBOOKMARKS
wine_bounded "$(winpath "$installer")" "${options[@]}" >/dev/null 2>&1
check "reinstall exits with 0" [ $? -eq 0 ]
check "reinstall keeps the bookmarks" [ -f "$dir/Bookmarks/Example.url" ]
uninstall /DELETEBOOKMARKS
check "uninstall /DELETEBOOKMARKS exits with 0" [ $? -eq 0 ]
check "uninstall /DELETEBOOKMARKS leaves no folder" [ ! -e "$dir" ]

echo "$failures failure(s)"
stop_all
# A failed run leaves its prefix for a look.
[ "$failures" -eq 0 ] && rm -rf "$WINEPREFIX"
[ "$failures" -eq 0 ]
