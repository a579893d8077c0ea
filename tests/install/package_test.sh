#!/usr/bin/env bash
# The Debian package as CPack builds it: its control fields, its dependencies (read from the
# executable by dpkg-shlibdeps, plus the fonts and GL drivers it loads at run time) and its
# files under /usr. Installing it for real is a manual check (see the README's Install).
#   package_test.sh CPACK BUILD_DIR
source "$(dirname "$0")/common.sh"
cpack="$1" build="$2"
(cd "$build" && "$cpack" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
  finish
}
debs=("$scratch"/trelvan_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one trelvan_*.deb, found: ${debs[*]}"
deb="${debs[0]}"
arch="$(dpkg --print-architecture)"
[[ "$(basename "$deb")" == trelvan_*_"$arch".deb ]] || fail "unexpected package name $(basename "$deb")"

info="$(dpkg-deb -I "$deb")"
echo "$info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trelvan ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section is $(field Section)"
[ -n "$(field Version)" ] || fail "no Version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Dependencies: one per shared library the executable links (found from the linked
# libraries themselves, so the list cannot drift), each with a version from shlibs.
depends="$(field Depends | tr ',' '\n' | sed -E 's/^ +//; s/ +$//')"
depends_on() { awk '{print $1}' <<<"$depends" | grep -qxF -- "$1"; }
for pkg in libc6 libstdc++6 libsdl2-2.0-0 libopenal1 libsqlite3-0 libfreetype6 libharfbuzz0b libfribidi0 \
  libfontconfig1 libepoxy0 fonts-dejavu-core fonts-wqy-microhei libgl1 libegl1; do
  depends_on "$pkg" || fail "Depends lacks $pkg: $(field Depends)"
done
grep -qE '^libbullet' <<<"$depends" || fail "Depends lacks Bullet: $(field Depends)"
grep -qE '^libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "libc6 has no version bound (not from shlibdeps?)"
# Every library the installed executable needs is provided by one of the dependencies.
exe_libs="$(objdump -p "$build/trelvan" | awk '/NEEDED/ {print $2}')"
while read -r soname; do
  lib="$(ldconfig -p | awk -v s="$soname" '$1 == s && !found {print $NF; found = 1}')"
  [ -n "$lib" ] || { fail "cannot resolve $soname"; continue; }
  owner="$(dpkg -S "$(readlink -f "$lib")" 2>/dev/null || dpkg -S "$lib" 2>/dev/null || true)"
  owner="${owner%%$'\n'*}"
  owner="${owner%%:*}"
  [ -n "$owner" ] || { fail "no package owns $lib"; continue; }
  depends_on "$owner" || fail "$soname comes from $owner, which Depends lacks"
done <<<"$exe_libs"

files="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
app=org.trelvan.Trelvan
for f in ./usr/bin/trelvan "./usr/share/applications/$app.desktop" "./usr/share/metainfo/$app.metainfo.xml" \
  ./usr/share/man/man6/trelvan.6.gz ./usr/share/icons/hicolor/scalable/apps/trelvan.svg \
  ./usr/share/icons/hicolor/48x48/apps/trelvan.png ./usr/share/icons/hicolor/128x128/apps/trelvan.png \
  ./usr/share/icons/hicolor/256x256/apps/trelvan.png; do
  grep -qx -- "$f" <<<"$files" || fail "the package lacks $f"
done
(cd "$(dirname "$0")/../../assets" && find . -type f) | while read -r a; do
  grep -qx -- "./usr/share/trelvan/${a#./}" <<<"$files" || echo "$a"
done >"$scratch/missing-assets"
[ -s "$scratch/missing-assets" ] && fail "the package lacks assets: $(tr '\n' ' ' <"$scratch/missing-assets")"
outside="$(grep -vE '^\./(usr/?.*)?$' <<<"$files" || true)"
[ -z "$outside" ] && [ -n "$files" ] || fail "files outside /usr: $outside"

# The packaged executable is stripped and still reports its version.
mkdir -p "$scratch/x"
dpkg-deb -x "$deb" "$scratch/x"
version="$("$scratch/x/usr/bin/trelvan" --version)" || fail "the packaged trelvan --version failed"
[ "$version" = "trelvan $(field Version)" ] || fail "version '$version' does not match the package's $(field Version)"
if objdump -h "$scratch/x/usr/bin/trelvan" | grep -q '\.debug_info'; then fail "the packaged executable is not stripped"; fi
finish
