#!/usr/bin/env bash
# Drive E: of the test prefix is a second CD-ROM drive, with a disc of its own: a folder of the
# prefix holding one folder.
set -euo pipefail
source "$(dirname "$0")/../prefix-drive.sh"
disc="$WINEPREFIX/cdrom-disc-2"
mkdir -p "$disc/Second Disc Folder"
map_drive e: cdrom "$disc"
