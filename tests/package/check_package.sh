#!/usr/bin/env bash
# Checks the package's fields, dependencies and files with dpkg-deb, the desktop entry and the
# AppStream metainfo against what the package installs, the version everywhere it is named,
# the programs' hardening, the manual pages and the bash completion, and runs lintian (no
# errors, and none of the hardening and stripping tags).
#   check_package.sh PACKAGE_DIR
set -euo pipefail
deb=$(ls "$1"/*.deb)
source_dir=$(realpath "$(dirname "$0")/../..")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

[ "$(dpkg-deb -f "$deb" Package)" = zkv-tokens ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# pcscd and the report's font by hand; the libraries found by dpkg-shlibdeps from what the
# programs link.
depends_names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<< "$depends")
for dependency in pcscd fonts-dejavu-core libpcsclite1 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
    grep -Fqx "$dependency" <<< "$depends_names" || fail "no dependency on $dependency"
done

listing=$(dpkg-deb -c "$deb")
contents=$(awk '{print $6}' <<< "$listing")
if grep -q '^\./usr/local/' <<< "$contents"; then
    fail "files under /usr/local: this build folder was configured with CMAKE_INSTALL_PREFIX" \
        "other than /usr (folders made before /usr became the default keep /usr/local:" \
        "reconfigure with -DCMAKE_INSTALL_PREFIX=/usr)"
fi
metainfo=./usr/share/metainfo/org.example.zkv_tokens.metainfo.xml
for path in ./usr/bin/zkv-tokens ./usr/bin/zkv-tokenctl \
    ./usr/share/applications/zkv-tokens.desktop \
    ./usr/share/icons/hicolor/scalable/apps/zkv-tokens.svg "$metainfo" \
    ./usr/share/doc/zkv-tokens/copyright ./usr/share/doc/zkv-tokens/changelog.gz \
    ./usr/share/man/man1/zkv-tokens.1.gz ./usr/share/man/man1/zkv-tokenctl.1.gz \
    ./usr/share/bash-completion/completions/zkv-tokenctl; do
    grep -qx -- "$path" <<< "$contents" || fail "missing $path"
done
programs=$(sed -n 's|^\./usr/bin/||p' <<< "$contents" | grep . | sort)
for program in $programs; do
    grep -q "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" <<< "$listing" ||
        fail "$program not an executable owned by root"
    # Hardened and stripped: bound at start-up, fortified libc calls, no .comment section.
    binary=$unpacked/usr/bin/$program
    grep -q 'FLAGS.*\bNOW\b' <<< "$(readelf -d "$binary")" || fail "$program is not bound at start-up"
    grep -q ' __[a-z]*_chk@' <<< "$(readelf -W --dyn-syms "$binary")" ||
        fail "$program has no fortified calls"
    ! grep -q ' \.comment ' <<< "$(readelf -W -S "$binary")" || fail "$program has a .comment section"
done

# One version everywhere: the package, its changelog (made from CHANGELOG.md), the metainfo's
# newest release and the manual pages.
version=$(dpkg-deb -f "$deb" Version)
changelog=$(zcat "$unpacked/usr/share/doc/zkv-tokens/changelog.gz")
[ "$changelog" = "$("$source_dir/packaging/changelog-from-md" debian "$source_dir/CHANGELOG.md")" ] ||
    fail "the package's changelog is not the one made from CHANGELOG.md"
[ "$(head -n 1 <<< "$changelog")" = "zkv-tokens ($version) stable; urgency=medium" ] ||
    fail "changelog's newest entry is not version $version: $(head -n 1 <<< "$changelog")"
newest_release=$(grep -o '<release version="[^"]*"' "$unpacked/$metainfo" | head -n 1)
[ "$newest_release" = "<release version=\"$version\"" ] ||
    fail "metainfo's newest release is not $version: $newest_release"
for page in zkv-tokens zkv-tokenctl; do
    manual=$unpacked/usr/share/man/man1/$page.1.gz
    zcat "$manual" | grep -q "^\.TH .* \"zkv-tokens $version\"" || fail "$page.1 does not name $version"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done

# The metainfo is valid, names the packaged desktop entry, provides exactly the packaged
# programs, and has Russian and English texts and a screenshot.
appstreamcli validate --no-net --strict "$unpacked/$metainfo" || fail "metainfo does not validate"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$unpacked/$metainfo")
grep -qx -- "./usr/share/applications/$launchable" <<< "$contents" ||
    fail "metainfo launches $launchable, which is not packaged"
provided=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$unpacked/$metainfo" | sort)
[ "$provided" = "$programs" ] || fail "metainfo provides [$provided], the package has [$programs]"
for element in name summary; do
    grep -q "<$element>" "$unpacked/$metainfo" || fail "no English $element in the metainfo"
    grep -q "<$element xml:lang=\"ru\">" "$unpacked/$metainfo" || fail "no Russian $element in the metainfo"
done
grep -q '<p xml:lang="ru">' "$unpacked/$metainfo" || fail "no Russian description in the metainfo"
grep -q '<screenshot type="default">' "$unpacked/$metainfo" || fail "no screenshot in the metainfo"
screenshot=$(sed -n 's|.*<image[^>]*>\(.*\)</image>.*|\1|p' "$unpacked/$metainfo")
[ -f "$source_dir/packaging/screenshots/$(basename "$screenshot")" ] ||
    fail "the metainfo's screenshot $screenshot is not in packaging/screenshots/"

# The packaged completion with the packaged companion.
"$(dirname "$0")/check_completion.sh" "$unpacked/usr/bin/zkv-tokenctl" \
    "$unpacked/usr/share/bash-completion/completions/zkv-tokenctl" || fail "bash completion"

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

lintian_out=$(lintian --fail-on error --display-info "$deb" 2>&1) || fail "lintian found errors"
echo "$lintian_out"
grep -q '^E: ' <<< "$lintian_out" && fail "lintian errors above"
grep -Eq 'hardening-no-|binary-has-unneeded-section' <<< "$lintian_out" &&
    fail "lintian finds missing hardening or unstripped sections above"

[ "$failures" -eq 0 ] || exit 1
echo "package checks passed"
