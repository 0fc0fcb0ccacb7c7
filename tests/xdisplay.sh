# A virtual X display for the scripts that run the game in a real window; sourced by them.
# They define fail() and call stop_display from their exit trap; $out is their output folder.

xvfb_pid=""

# Starts Xvfb, which picks a free display itself and writes its number once it accepts
# clients, and exports DISPLAY.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        grep -q '[0-9]' "$out/display" 2>/dev/null && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start (see $out/xvfb.log)"
        sleep 0.1
    done
    grep -q '[0-9]' "$out/display" || fail "Xvfb gave no display number within 10 s"
    DISPLAY=":$(tr -dc 0-9 <"$out/display")"
    export DISPLAY
}

stop_display() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
