#!/usr/bin/env bash
# A crashing program must simply end. Wine's crash debugger (winedbg --auto, also used when
# no debugger is named) keeps the test runner's output pipe open, and the whole run hangs;
# a debugger that exits at once lets the crash end the program.
set -euo pipefail
source "$(dirname "$0")/../wine-env.sh"
keys=('HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug')
[ "$WINEARCH" = win64 ] && keys+=('HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug')
for key in "${keys[@]}"; do
    $wine_layout "$wine_loader" reg add "$key" /v Debugger /d 'cmd.exe /c exit' /f >/dev/null 2>&1
done
