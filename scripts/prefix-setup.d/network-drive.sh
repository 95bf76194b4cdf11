#!/usr/bin/env bash
# A share of the test prefix, a folder holding one folder: mapped as network drive N:, and
# reachable as \\jexserver\share (Wine has no SMB client; a UNC path resolves through
# dosdevices/unc). Seen after the wineserver restarts (with-wine.sh).
set -euo pipefail
loader=wine
[ "${WINEARCH:-win32}" = win64 ] && loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
share="$WINEPREFIX/network-share"
mkdir -p "$share/Share Folder" "$WINEPREFIX/dosdevices/unc/jexserver"
ln -sfn "$share" "$WINEPREFIX/dosdevices/n:"
ln -sfn "$share" "$WINEPREFIX/dosdevices/unc/jexserver/share"
"$loader" reg add 'HKLM\Software\Wine\Drives' /v n: /d network /f >/dev/null 2>&1
