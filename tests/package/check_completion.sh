#!/usr/bin/env bash
# Completes zkv-tokenctl command lines with its bash completion, as bash does on TAB, and checks
# what is offered.
#   check_completion.sh PROGRAM [COMPLETION_FILE]
# Without COMPLETION_FILE the completion is found the way bash-completion finds an installed
# one (by the command's name, on first use).
set -uo pipefail
program=$1
completion=${2:-}
source /usr/share/bash-completion/bash_completion
if [ -n "$completion" ]; then
    source "$completion"
else
    _completion_loader zkv-tokenctl
fi
complete -p zkv-tokenctl > /dev/null 2>&1 || { echo "FAIL: no completion for zkv-tokenctl"; exit 1; }
completer=$(complete -p zkv-tokenctl | sed -n 's/.*-F \([^ ]*\) .*/\1/p')

failures=0
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/tank3.json" "$folder/tank4.json" "$folder/sensor.ini"
cd "$folder" || exit 1

# The words offered for LINE (the cursor at its end; the program named as given), sorted, on
# one line.
offered() {
    local line=$program${1#zkv-tokenctl}
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<< "$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$completer" zkv-tokenctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

# expect LINE MODE WORDS...: MODE "has" (every word offered) or "only" (exactly these words).
expect() {
    local line=$1 mode=$2
    shift 2
    local got word
    got=" $(offered "$line")"
    if [ "$mode" = only ]; then
        local wanted
        wanted=" $(printf '%s\n' "$@" | sort | tr '\n' ' ')"
        [ "$got" = "$wanted" ] || { echo "FAIL: '$line' offers [$got], not [$wanted]"; failures=$((failures + 1)); }
        return
    fi
    for word in "$@"; do
        [[ $got == *" $word "* ]] || { echo "FAIL: '$line' does not offer $word: [$got]"; failures=$((failures + 1)); }
    done
}

expect "zkv-tokenctl " has list show backup restore clone diff export-ini import-ini report
expect "zkv-tokenctl -" has --help --verbose
expect "zkv-tokenctl ex" only export-ini
expect "zkv-tokenctl --verbose di" only diff
expect "zkv-tokenctl restore --" has --replace --dry-run --yes --json --help --verbose
expect "zkv-tokenctl restore tank3.json 0 --d" only --dry-run
expect "zkv-tokenctl backup --f" only --force
expect "zkv-tokenctl --verbose diff --" has --json
expect "zkv-tokenctl show 0 --board " only
expect "zkv-tokenctl restore " only sensor.ini tank3.json tank4.json
expect "zkv-tokenctl diff 0 ta" only tank3.json tank4.json
expect "zkv-tokenctl report 0 --" has --output --against --force
expect "zkv-tokenctl report 0 -o " only sensor.ini tank3.json tank4.json
expect "zkv-tokenctl report 0 --against t" only tank3.json tank4.json

[ "$failures" -eq 0 ] || exit 1
echo "completion checks passed"
