#!/usr/bin/env bash
# Drive D: of the test prefix is a CD-ROM drive with a disc in it: a folder of the prefix
# holding one file and one folder. The wineserver must restart before Wine sees the drive,
# which with-wine.sh does after the hooks.
set -euo pipefail
loader=wine
[ "${WINEARCH:-win32}" = win64 ] && loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
disc="$WINEPREFIX/cdrom-disc"
mkdir -p "$disc/Disc Folder"
echo disc >"$disc/disc.txt"
ln -sfn "$disc" "$WINEPREFIX/dosdevices/d:"
"$loader" reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f >/dev/null 2>&1
