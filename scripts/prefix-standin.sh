# Sourced by the stand-in hooks of scripts/prefix-setup.d, with the Wine environment: sets
# standin to the stand-in this build made, or ends the hook, to be tried again at the next run
# (exit 75), while the build has not made it yet.
#   built_standin HOOK FILE   (FILE: below the build's bin folder)
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

built_standin() {
    standin="${JEX_BUILD_DIR:-}/bin/$2"
    if [ ! -f "$standin" ]; then
        echo "$1: $standin not built; skipped" >&2
        exit 75
    fi
}
