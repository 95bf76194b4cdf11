#!/usr/bin/env bash
# Wine's appwiz.cpl has no Create Shortcut wizard: the stand-in of tools/appwiz replaces it in
# the test prefix (system32, or syswow64 for a 32-bit build in a win64 prefix) and is loaded
# as the native module. Tried again at the next run (exit 75) while the build has no stand-in.
set -euo pipefail
source "$(dirname "$0")/../prefix-standin.sh"
built_standin appwiz-standin appwiz.cpl

# The PE machine field: 0x14c i386, 0x8664 x86-64.
pe_offset=$(od -An -tu4 -j60 -N4 "$standin" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$standin" | tr -d ' ')
folder=system32
[ "$WINEARCH" = win64 ] && [ "$machine" = 014c ] && folder=syswow64
cp "$standin" "$WINEPREFIX/drive_c/windows/$folder/appwiz.cpl"
$wine_layout "$wine_loader" reg add 'HKCU\Software\Wine\DllOverrides' /v appwiz.cpl /d native /f >/dev/null 2>&1
