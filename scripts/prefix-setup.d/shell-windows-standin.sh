#!/usr/bin/env bash
# Wine's list of shell windows is never filled: the stand-in of tools/shellwindows takes the
# class's place in the test prefix (regsvr32 of this build's width), and each test or demo
# tells it which windows to play. Tried again at the next run (exit 75) while it is not built.
set -euo pipefail
source "$(dirname "$0")/../prefix-standin.sh"
built_standin shell-windows-standin shellwindows.dll
$wine_layout "$wine_loader" regsvr32 /s "Z:${standin//\//\\}" >/dev/null 2>&1
