#!/usr/bin/env bash
# Wine's own fonts (fonts-wine: Marlett for the title-bar buttons, Tahoma for dialogs). Debian's
# Wine 8 does not read them where the package puts them; it reads the prefix's Fonts folder.
set -euo pipefail
fonts="$WINEPREFIX/drive_c/windows/Fonts"
[ -d /usr/share/wine/fonts ] || exit 0
mkdir -p "$fonts"
for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$fonts/$(basename "$font")" ] || ln -s "$font" "$fonts/"
done
