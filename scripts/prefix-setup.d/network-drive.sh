#!/usr/bin/env bash
# A share of the test prefix, a folder holding one folder: mapped as network drive N:, and
# reachable as \\jexserver\share (Wine has no SMB client; a UNC path resolves through
# dosdevices/unc).
set -euo pipefail
source "$(dirname "$0")/../prefix-drive.sh"
share="$WINEPREFIX/network-share"
mkdir -p "$share/Share Folder" "$WINEPREFIX/dosdevices/unc/jexserver"
ln -sfn "$share" "$WINEPREFIX/dosdevices/unc/jexserver/share"
map_drive n: network "$share"
