# Sourced: the stalled share of a test prefix, a network drive whose one folder never answers
# in time (tools/stallfs, a FUSE file system built natively as BUILD_DIR/native/stallfs).
#   S:\        the share's root, answers at once
#   S:\live\   answers at once
#   S:\slow\   listed at once; every query of anything inside it (look-up, attributes, open,
#              read, listing) sleeps JEX_STALL_SECONDS (default 3) before it answers
#   S:\denied\ refuses everything in it ("access denied"), its listing too; it holds a folder
#              "Secret Folder"
# The share mirrors a backing folder of the prefix, which tests fill through its own path
# (JEX_STALLED_SHARE_BACKING, a Z: path); the share itself is read-only.
# start_stalled_share mounts it for one run and exports JEX_STALLED_SHARE (S:\) and
# JEX_STALLED_SHARE_BACKING; stop_stalled_share unmounts it by the process id it started.
# JEX_STALLFS_VERBOSE=1 logs every stalled request to WINEPREFIX/stallfs.log.

stalled_share_drive=s:
# The mount table names the real path, with spaces written as \040.
stalled_share_mount="$(realpath -m "$WINEPREFIX")/stalled-share"
stalled_share_backing="$WINEPREFIX/stalled-share-backing"
stalled_share_pid=""

# True when a FUSE mount (live or left by a killed run) sits on the mount point.
stalled_share_mounted() {
    MOUNT_POINT="${stalled_share_mount// /\\040}" \
        awk '$2 == ENVIRON["MOUNT_POINT"] && $3 ~ /^fuse/ { found = 1 } END { exit !found }' /proc/self/mounts
}

start_stalled_share() {
    local program="${JEX_BUILD_DIR:-}/native/stallfs"
    if [ ! -x "$program" ]; then
        echo "stalled share: $program not built; S: stays empty" >&2
        return 0
    fi
    # Each run starts with an empty share: what a test that crashed left there (a marker that
    # keeps an entry answering among them) goes.
    rm -rf "$stalled_share_backing"
    # A run that was killed outright leaves its mount behind, its program gone; until it is
    # unmounted even mkdir of the mount point fails ("Transport endpoint is not connected").
    if stalled_share_mounted; then
        fusermount3 -u -z "$stalled_share_mount" 2>/dev/null || umount -l "$stalled_share_mount" 2>/dev/null || true
    fi
    mkdir -p "$stalled_share_mount" "$stalled_share_backing/slow" "$stalled_share_backing/live" \
        "$stalled_share_backing/denied/Secret Folder"
    local verbose=()
    [ -n "${JEX_STALLFS_VERBOSE:-}" ] && verbose=(--verbose)
    "$program" --backing="$stalled_share_backing" --stalled=/slow --denied=/denied --seconds="${JEX_STALL_SECONDS:-3}" "${verbose[@]}" \
        "$stalled_share_mount" </dev/null >/dev/null 2>"$WINEPREFIX/stallfs.log" &
    stalled_share_pid=$!
    for _ in $(seq 100); do
        stalled_share_mounted && break
        kill -0 "$stalled_share_pid" 2>/dev/null || break
        sleep 0.05
    done
    if ! stalled_share_mounted; then
        echo "stalled share: stallfs did not mount (is /dev/fuse usable?):" >&2
        sed 's/^/    /' "$WINEPREFIX/stallfs.log" >&2
        stop_stalled_share
        return 0
    fi
    export JEX_STALLED_SHARE="${stalled_share_drive^^}\\"
    export JEX_STALLED_SHARE_BACKING="Z:${stalled_share_backing//\//\\}"
    export JEX_STALL_SECONDS="${JEX_STALL_SECONDS:-3}"
}

stop_stalled_share() {
    [ -n "$stalled_share_pid" ] || return 0
    # A clean unmount ends the program; a mount still in use goes lazily, and the program is
    # told to stop. It never outlives the run.
    fusermount3 -u "$stalled_share_mount" 2>/dev/null || fusermount3 -u -z "$stalled_share_mount" 2>/dev/null || true
    kill "$stalled_share_pid" 2>/dev/null || true
    local waited=0
    while kill -0 "$stalled_share_pid" 2>/dev/null && [ $waited -lt 50 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -KILL "$stalled_share_pid" 2>/dev/null || true
    wait "$stalled_share_pid" 2>/dev/null || true
    stalled_share_mounted && { fusermount3 -u -z "$stalled_share_mount" 2>/dev/null || true; }
    stalled_share_pid=""
}
