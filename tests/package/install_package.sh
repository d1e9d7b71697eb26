#!/usr/bin/env bash
# Installs the package with apt-get, starts the installed program under Xvfb (inside the PC/SC
# sandbox, so the machine's own pcscd is never touched) until its main window shows, lists a
# virtual token with the installed companion, completes its command lines through
# bash-completion, and removes the package again. Needs root; exits 77 (skipped) otherwise, and
# leaves alone a machine that already has the package installed.
#   install_package.sh PACKAGE_DIR PCSC_SANDBOX BUILD_DIR
set -euo pipefail
deb=$(realpath "$(ls "$1"/*.deb)")
sandbox=$2
build=$(realpath "$3")

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing a package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' zkv-tokens 2> /dev/null | grep -q 'install ok installed'; then
    echo "skipped: zkv-tokens is already installed on this machine; not touching it"
    exit 77
fi

export DEBIAN_FRONTEND=noninteractive
apt_get=(apt-get -o DPkg::Lock::Timeout=120 -y -q)
remove() { "${apt_get[@]}" purge zkv-tokens > /dev/null; }
trap remove EXIT
"${apt_get[@]}" install --no-install-recommends "$deb" > /dev/null
[ -x /usr/bin/zkv-tokens ] || { echo "FAIL: /usr/bin/zkv-tokens not installed"; exit 1; }

# The installed program, found on PATH, shows its main window; it is then stopped by its id.
"$(dirname "$sandbox")/with-xvfb" -- "$sandbox" --readers 2 -- bash -c '
    zkv-tokens > /dev/null 2>&1 &
    program=$!
    if ! timeout 30 xdotool search --sync --onlyvisible --name "^Токены\$" > /dev/null; then
        echo "FAIL: the main window did not show"
        kill "$program" 2> /dev/null
        exit 1
    fi
    kill -0 "$program" || { echo "FAIL: the program ended"; exit 1; }
    kill "$program"
    wait "$program" 2> /dev/null
    exit 0
'

# The installed companion names the package's version and finds a virtual token.
version=$(dpkg-query -W -f='${Version}' zkv-tokens)
[ "$(zkv-tokenctl --version)" = "zkv-tokenctl $version" ] ||
    { echo "FAIL: zkv-tokenctl --version does not say $version: $(zkv-tokenctl --version)"; exit 1; }
state=$(mktemp -d)
trap 'rm -rf "$state"; remove' EXIT
"$build/emulator/vtoken" create ready "$state/token.json" --id 5EED0001 --name "Склад" > /dev/null
listed=$("$sandbox" --readers 1 -- bash -c '
    "$1/emulator/vtoken" serve --port "$ZKV_VPCD_PORT_BASE" --state "$2" > /dev/null &
    server=$!
    "$1/emulator/pcsc-wait" 1 20 && zkv-tokenctl list
    status=$?
    kill "$server"
    wait "$server" 2> /dev/null
    exit "$status"
' list "$build" "$state/token.json") || { echo "FAIL: zkv-tokenctl list: $listed"; exit 1; }
rm -rf "$state"
trap remove EXIT
grep -q '^0 .*0x5EED0001 .*Склад' <<< "$listed" ||
    { echo "FAIL: zkv-tokenctl list does not show the token: $listed"; exit 1; }
"$(dirname "$0")/check_completion.sh" /usr/bin/zkv-tokenctl ||
    { echo "FAIL: bash-completion does not complete the installed zkv-tokenctl"; exit 1; }

remove
trap - EXIT
for program in zkv-tokens zkv-tokenctl; do
    [ ! -e /usr/bin/$program ] || { echo "FAIL: /usr/bin/$program left after removal"; exit 1; }
done
echo "installed, started and removed"
