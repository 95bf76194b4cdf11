#!/usr/bin/env bash
# Drive S: of the test prefix is a network drive on the stalled share (scripts/stalled-share.sh),
# which with-wine.sh mounts for each run; without the mount it is an empty drive. The
# wineserver must restart before Wine sees the drive type, which with-wine.sh does after the hooks.
set -euo pipefail
loader=wine
[ "${WINEARCH:-win32}" = win64 ] && loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
source "$(dirname "$0")/../stalled-share.sh"
mkdir -p "$stalled_share_mount"
ln -sfn "$stalled_share_mount" "$WINEPREFIX/dosdevices/$stalled_share_drive"
"$loader" reg add 'HKLM\Software\Wine\Drives' /v "$stalled_share_drive" /d network /f >/dev/null 2>&1
