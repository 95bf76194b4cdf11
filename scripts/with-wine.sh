#!/usr/bin/env bash
# Runs a command with a display, the build's Wine prefix and a persistent wineserver, then
# stops what it started, by process id.
#   [JEX_WINEPREFIX=DIR] [JEX_WITHOUT_STALLED_SHARE=1] scripts/with-wine.sh BUILD_DIR COMMAND [ARGS...]
# A set DISPLAY is used as it is (a person's own screen); otherwise a private Xvfb is started.
# The tests' stalled share (scripts/stalled-share.sh) is mounted unless JEX_WITHOUT_STALLED_SHARE
# is set.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
export JEX_BUILD_DIR="$build_dir"
shift
if [ ! -f "$build_dir/build-facts.sh" ]; then
    echo "with-wine.sh: $build_dir has no build-facts.sh; configure it with cmake first" >&2
    exit 1
fi
source "$build_dir/build-facts.sh"
# JEX_WINEPREFIX picks another prefix of the build (the demo makes a fresh one each run).
WINEPREFIX="${JEX_WINEPREFIX:-$jex_wine_prefix}"
WINEARCH=$jex_wine_arch
source "$repo/scripts/wine-env.sh"

source "$repo/scripts/xvfb.sh"
source "$repo/scripts/stalled-share.sh"
wineserver_pid=""
stop_all() {
    if [ -n "$wineserver_pid" ]; then
        wineserver -k >/dev/null 2>&1 || true
        kill "$wineserver_pid" 2>/dev/null || true
        wait "$wineserver_pid" 2>/dev/null || true
    fi
    # After Wine, which may hold files of the share open.
    stop_stalled_share
    stop_xvfb
}
trap stop_all EXIT

make_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        $wine_layout "$wine_loader" wineboot -i >/dev/null 2>&1
        # Without a window manager every visible window waits seconds to be destroyed.
        $wine_layout "$wine_loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    fi
    # Further machine set-up the tests rely on (drives, overrides), one script a concern. Each
    # script runs once per prefix and again when it changes, so an existing prefix gets what
    # was added since it was made; one that exits 75 (what it installs is not built yet) runs
    # again next time.
    local hook done_list="$WINEPREFIX/jex-prefix-setup.done" mark status ran=""
    touch "$done_list"
    for hook in "$repo"/scripts/prefix-setup.d/*.sh; do
        [ -f "$hook" ] || continue
        mark="$(basename "$hook") $(sha1sum <"$hook" | cut -d' ' -f1)"
        grep -qxF "$mark" "$done_list" && continue
        status=0
        bash "$hook" || status=$?
        ran=1
        [ "$status" -eq 75 ] && continue
        [ "$status" -eq 0 ] || return "$status"
        echo "$mark" >>"$done_list"
    done
    [ -z "$ran" ] || wineserver -w
}

# The desktop process of this prefix (explorer.exe /desktop) is running.
desktop_started() {
    local pid
    # Only this user's: another user's environment cannot be read.
    for pid in $(pgrep -u "$(id -u)" -f 'explorer.exe /desktop'); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}

[ -n "${DISPLAY:-}" ] || start_xvfb
make_prefix
[ -n "${JEX_WITHOUT_STALLED_SHARE:-}" ] || start_stalled_share
wineserver -f -p </dev/null >/dev/null 2>&1 &
wineserver_pid=$!
$wine_layout "$wine_loader" cmd /c exit </dev/null >/dev/null 2>&1 || true
holder="$build_dir/bin/desktop_holder.exe"
if [ -f "$holder" ]; then
    $wine_layout "$wine_loader" "$holder" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 50); do
        desktop_started && break
        sleep 0.1
    done
fi

set +e
# The command runs in the background so that a signal to this script is acted on at once: it
# is passed on to the command, and once that has ended the EXIT trap stops what was started.
"$@" <&0 &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null' TERM INT HUP
wait "$command_pid"
status=$?
# A signal ends the wait early; the command's own status comes when it has ended.
while kill -0 "$command_pid" 2>/dev/null; do
    wait "$command_pid"
    status=$?
done
exit $status
