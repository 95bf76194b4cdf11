# Sourced: start_xvfb starts a private Xvfb on a display number the server picks itself
# (-displayfd, so runs started at the same moment never share one), exports DISPLAY and sets
# xvfb_pid; stop_xvfb stops that server by its process id.

xvfb_pid=""

start_xvfb() {
    local number_file number=""
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    # The server writes its display number once it accepts connections.
    for _ in $(seq 200); do
        number=$(head -n 1 "$number_file")
        [ -n "$number" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$number_file"
    if [ -z "$number" ]; then
        stop_xvfb
        echo "xvfb: no display could be started" >&2
        return 1
    fi
    export DISPLAY=":$number"
}

stop_xvfb() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}
