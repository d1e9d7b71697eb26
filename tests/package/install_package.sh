#!/usr/bin/env bash
# Installs the package with apt-get, starts the installed program under Xvfb (inside the PC/SC
# sandbox, so the machine's own pcscd is never touched) until its main window shows, and removes
# the package again. Needs root; exits 77 (skipped) otherwise, and leaves alone a machine that
# already has the package installed.
#   install_package.sh PACKAGE_DIR PCSC_SANDBOX
set -euo pipefail
deb=$(realpath "$(ls "$1"/*.deb)")
sandbox=$2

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
remove
trap - EXIT
[ ! -e /usr/bin/zkv-tokens ] || { echo "FAIL: /usr/bin/zkv-tokens left after removal"; exit 1; }
echo "installed, started and removed"
