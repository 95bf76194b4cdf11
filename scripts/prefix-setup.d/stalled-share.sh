#!/usr/bin/env bash
# Drive S: of the test prefix is a network drive on the stalled share (scripts/stalled-share.sh),
# which with-wine.sh mounts for each run; without the mount it is an empty drive.
set -euo pipefail
source "$(dirname "$0")/../prefix-drive.sh"
source "$(dirname "$0")/../stalled-share.sh"
map_drive "$stalled_share_drive" network "$stalled_share_mount"
