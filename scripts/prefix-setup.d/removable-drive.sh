#!/usr/bin/env bash
# Drive F: of the test prefix is a removable drive ("floppy" to Wine) with a medium in it: a
# folder of the prefix holding one folder. Seen after the wineserver restarts (with-wine.sh).
set -euo pipefail
loader=wine
[ "${WINEARCH:-win32}" = win64 ] && loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
medium="$WINEPREFIX/removable-medium"
mkdir -p "$medium/Removable Folder"
ln -sfn "$medium" "$WINEPREFIX/dosdevices/f:"
"$loader" reg add 'HKLM\Software\Wine\Drives' /v f: /d floppy /f >/dev/null 2>&1
