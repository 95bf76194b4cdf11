# Sourced by the drive hooks of scripts/prefix-setup.d: maps a drive letter of the prefix onto
# a folder of the prefix and gives it a type. Wine sees it after the wineserver restarts,
# which with-wine.sh does after the hooks.
#   map_drive LETTER TYPE FOLDER   (TYPE: cdrom, floppy, network, hd)
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

map_drive() {
    mkdir -p "$3"
    ln -sfn "$3" "$WINEPREFIX/dosdevices/$1"
    $wine_layout "$wine_loader" reg add 'HKLM\Software\Wine\Drives' /v "$1" /d "$2" /f >/dev/null 2>&1
}
