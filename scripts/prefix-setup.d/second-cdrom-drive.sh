#!/usr/bin/env bash
# Drive E: of the test prefix is a second CD-ROM drive, with a disc of its own: a folder of the
# prefix holding one folder. Seen after the wineserver restarts (with-wine.sh).
set -euo pipefail
loader=wine
[ "${WINEARCH:-win32}" = win64 ] && loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
disc="$WINEPREFIX/cdrom-disc-2"
mkdir -p "$disc/Second Disc Folder"
ln -sfn "$disc" "$WINEPREFIX/dosdevices/e:"
"$loader" reg add 'HKLM\Software\Wine\Drives' /v e: /d cdrom /f >/dev/null 2>&1
