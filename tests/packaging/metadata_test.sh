#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch root and checks what software centres and desktops read there:
# the AppStream metainfo (appstreamcli, offline: no errors, no warnings), the desktop entry
# (desktop-file-validate), and that the two name each other and the installed programs.
set -euo pipefail
build=${1:?usage: metadata_test.sh BUILD_DIR}
root=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-metadata.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
id=io.github.sorvel.Sorvel
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
desktop=$root/usr/share/applications/$id.desktop
[ -s "$metainfo" ] || fail "$metainfo is not installed"
[ -s "$desktop" ] || fail "$desktop is not installed"

appstreamcli validate --no-net "$metainfo" | tee "$root/validate.txt" || fail "appstreamcli validate"
! grep -q '^[EW]: ' "$root/validate.txt" || fail "the metainfo has errors or warnings"
appstreamcli validate-tree --no-net "$root" | tee "$root/tree.txt" || fail "appstreamcli validate-tree"
! grep -q '^[EW]: ' "$root/tree.txt" || fail "the installed tree has errors or warnings"
desktop-file-validate "$desktop" || fail "desktop entry"

field() { python3 -c 'import sys, xml.etree.ElementTree as ET
print("\n".join(e.text for e in ET.parse(sys.argv[1]).getroot().iter(sys.argv[2])))' "$metainfo" "$1"; }
[ "$(field id)" = "$id" ] || fail "component id"
[ "$(field launchable)" = "$id.desktop" ] || fail "launchable does not name the desktop entry"
for binary in $(field binary); do
  [ -x "$root/usr/bin/$binary" ] || fail "provided binary $binary is not installed"
done
for url in $(field image) $(field url); do
  [[ $url == https://* ]] || fail "not an https address: $url"
done
grep -qx "Icon=sorvel" "$desktop" || fail "desktop icon"
echo "metadata OK"
