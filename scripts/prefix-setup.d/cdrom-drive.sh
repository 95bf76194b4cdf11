#!/usr/bin/env bash
# Drive D: of the test prefix is a CD-ROM drive with a disc in it: a folder of the prefix
# holding one file and one folder.
set -euo pipefail
source "$(dirname "$0")/../prefix-drive.sh"
disc="$WINEPREFIX/cdrom-disc"
mkdir -p "$disc/Disc Folder"
echo disc >"$disc/disc.txt"
map_drive d: cdrom "$disc"
