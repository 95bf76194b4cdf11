# Sourced (POSIX sh or bash): the environment every Wine program of the build, the tests and the
# scripts runs in. Set WINEPREFIX and WINEARCH (win32 when unset) before; afterwards they are
# exported, with
#   WINEDEBUG         quiet, unless the caller asked for channels
#   WINEDLLOVERRIDES  no Mono or Gecko installers, no desktop entries in $HOME (unless the
#                     caller gave overrides of its own)
#   LANG              C.UTF-8: Wine needs a UTF-8 locale for file names above 127
# and wine_loader, the loader of WINEARCH's programs, to be run as $wine_layout "$wine_loader".
export WINEPREFIX
export WINEARCH="${WINEARCH:-win32}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
export LANG=C.UTF-8
wine_loader=wine
# Debian keeps the 64-bit loader out of PATH.
if [ "$WINEARCH" = win64 ]; then
    wine_loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
fi
# Debian's Wine has no preloader to hold the 64-bit loader's fixed areas free: laid out at
# random, about one start in 5,000 finds one taken and ends at once ("failed to map the shared
# user data", silent under WINEDEBUG=-all). setarch -R lays every start out the same way; 32-bit
# starts never showed it.
wine_layout=""
if [ "$WINEARCH" = win64 ] && setarch -R true 2>/dev/null; then
    wine_layout="setarch -R"
fi
