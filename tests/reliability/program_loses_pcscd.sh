#!/usr/bin/env bash
# The real program under Xvfb, driven from the keyboard, when pcscd is gone: started without
# it ("absent"), or stopped after the program has shown a token ("stops"). Either way its main
# window shows, a refresh (a failed enumeration) and the rename dialog (a failed name read, then
# a failed write, then closed by its close box) leave it working, and it neither hangs nor
# crashes. Runs inside scripts/pcsc-sandbox on an Xvfb display (scripts/with-xvfb).
#   program_loses_pcscd.sh absent|stops PROGRAM VTOKEN PCSC_WAIT CLOSE_WINDOW
set -euo pipefail
mode=$1 program=$2 vtoken=$3 pcsc_wait=$4 close_window=$5
[ -n "${ZKV_SANDBOX:-}" ] || { echo "run me inside scripts/pcsc-sandbox"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

stop_pcscd() {
    kill "$(tr -d '\0' < /run/pcscd/pcscd.pid)"
    for ((i = 0; i < 200; i++)); do
        [ -e /run/pcscd/pcscd.comm ] || return 0
        sleep 0.05
    done
    echo "FAIL: pcscd did not stop"
    exit 1
}

# Waits (bounded) for a visible window with exactly this title and prints its id.
window_named() {
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}

alive() {
    kill -0 "$1" 2> /dev/null || { echo "FAIL: the program ended ($2)"; exit 1; }
}

# A click into the board list gives it the focus whatever had it before; from there one tab
# reaches "Обновить", and with no token (board buttons disabled) three reach "Изменить имя",
# whose dialog must open.
refresh_then_rename() {
    local pid=$1 main dialog
    main=$(window_named "Токены") || { echo "FAIL: no main window ($2)"; exit 1; }
    xdotool windowfocus --sync "$main" mousemove --window "$main" 40 200 click 1 key Tab space
    alive "$pid" "$2: after the refresh"
    xdotool mousemove --window "$main" 40 200 click 1 key Tab Tab Tab space
    dialog=$(window_named "Form4") || { echo "FAIL: the rename dialog did not open ($2)"; exit 1; }
    # The name field has the focus; one tab reaches "Ok", whose write fails without a word.
    xdotool windowfocus --sync "$dialog" key Tab space
    alive "$pid" "$2: after the failed rename"
    "$close_window" "$dialog"
    for ((i = 0; i < 200; i++)); do
        xdotool search --onlyvisible --name '^Form4$' > /dev/null || break
        sleep 0.05
    done
    if xdotool search --onlyvisible --name '^Form4$' > /dev/null; then
        echo "FAIL: the rename dialog did not close by its close box ($2)"
        exit 1
    fi
    alive "$pid" "$2: after the rename dialog"
    window_named "Токены" > /dev/null || { echo "FAIL: no main window afterwards ($2)"; exit 1; }
    echo "ok: $2"
}

case "$mode" in
    absent)
        stop_pcscd
        "$program" > "$work/program.log" 2>&1 &
        pids+=($!)
        ;;
    stops)
        "$vtoken" create ready "$work/token.json" --name "Токен" --board 5:0x2000 > /dev/null
        "$vtoken" serve --port "$ZKV_VPCD_PORT_BASE" --state "$work/token.json" > /dev/null &
        pids+=($!)
        "$pcsc_wait" 1
        "$program" > "$work/program.log" 2>&1 &
        pids=($! "${pids[@]}")
        window_named "Токены" > /dev/null || { echo "FAIL: no main window"; exit 1; }
        stop_pcscd
        ;;
    *) echo "unknown mode $mode"; exit 2 ;;
esac
refresh_then_rename "${pids[0]}" "pcscd $mode"
