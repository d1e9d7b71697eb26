#!/usr/bin/env bash
# Checks the package's fields, dependencies and files with dpkg-deb, the desktop entry against
# what the package installs, and runs lintian (no errors allowed).
#   check_package.sh PACKAGE_DIR
set -euo pipefail
deb=$(ls "$1"/*.deb)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(dpkg-deb -f "$deb" Package)" = zkv-tokens ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# pcscd by hand; the libraries found by dpkg-shlibdeps from what the program links.
depends_names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<< "$depends")
for dependency in pcscd libpcsclite1 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
    grep -Fqx "$dependency" <<< "$depends_names" || fail "no dependency on $dependency"
done

listing=$(dpkg-deb -c "$deb")
contents=$(awk '{print $6}' <<< "$listing")
if grep -q '^\./usr/local/' <<< "$contents"; then
    fail "files under /usr/local: this build folder was configured with CMAKE_INSTALL_PREFIX" \
        "other than /usr (folders made before /usr became the default keep /usr/local:" \
        "reconfigure with -DCMAKE_INSTALL_PREFIX=/usr)"
fi
for path in ./usr/bin/zkv-tokens ./usr/share/applications/zkv-tokens.desktop \
    ./usr/share/icons/hicolor/scalable/apps/zkv-tokens.svg \
    ./usr/share/doc/zkv-tokens/copyright ./usr/share/doc/zkv-tokens/changelog.gz \
    ./usr/share/man/man1/zkv-tokens.1.gz; do
    grep -qx -- "$path" <<< "$contents" || fail "missing $path"
done
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/zkv-tokens$' <<< "$listing" ||
    fail "program not an executable owned by root"

# Every file under /etc is a conffile, and every conffile is in the package.
conffiles=$(dpkg-deb --info "$deb" conffiles 2> /dev/null || true)
etc_files=$(grep '^-' <<< "$listing" | awk '{print $6}' | sed -n 's|^\./etc/|/etc/|p')
[ "$(sort <<< "$conffiles")" = "$(sort <<< "$etc_files")" ] ||
    fail "conffiles [$conffiles] differ from the files under /etc [$etc_files]"

# The entry starts the packaged program and names the packaged icon; its name and comment are
# Russian, like the program.
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/zkv-tokens.desktop)
field() { sed -n "s/^$1=//p" <<< "$entry"; }
grep -qx -- "./usr/bin/$(field Exec)" <<< "$contents" || fail "Exec=$(field Exec) not packaged"
grep -qx -- "./usr/share/icons/hicolor/scalable/apps/$(field Icon).svg" <<< "$contents" ||
    fail "Icon=$(field Icon) not packaged"
for key in Name Comment; do
    LC_ALL=C.UTF-8 grep -qP '\p{Cyrillic}' <<< "$(field "$key")" || fail "$key is not Russian: $(field "$key")"
done

lintian_out=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian found errors"
echo "$lintian_out"
grep -q '^E: ' <<< "$lintian_out" && fail "lintian errors above"

[ "$failures" -eq 0 ] || exit 1
echo "package checks passed"
