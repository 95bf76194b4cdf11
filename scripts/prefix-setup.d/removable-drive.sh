#!/usr/bin/env bash
# Drive F: of the test prefix is a removable drive ("floppy" to Wine) with a medium in it: a
# folder of the prefix holding one folder.
set -euo pipefail
source "$(dirname "$0")/../prefix-drive.sh"
medium="$WINEPREFIX/removable-medium"
mkdir -p "$medium/Removable Folder"
map_drive f: floppy "$medium"
