#!/usr/bin/env bash
# The Debian packages as CPack builds them, trelvan and trelvan-services: their control
# fields, their dependencies (read from the executables by dpkg-shlibdeps, plus what they load
# or need at run time), their files and their maintainer scripts. lintian's verdict and
# installing them for real are scripts/fresh-debian's.
#   package_test.sh CPACK BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/common.sh"
cpack="$1" build="$2" src="$3"
(cd "$build" && "$cpack" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
  finish
}
arch="$(dpkg --print-architecture)"
version="$("$build/trelvan" --version | head -n1)"
version="${version#trelvan }"
# The game's package version (the executable's, with a Debian revision); the server's is the same.
games=("$scratch/trelvan_${version}"-*"_${arch}.deb")
deb_version="$(dpkg-deb -f "${games[0]}" Version 2>/dev/null || true)"
[[ "$deb_version" == "$version"-?* ]] || fail "the game's package version is \"$deb_version\", not $version-REVISION"

# check_package NAME SECTION EXECUTABLE EXTRA_DEPENDS FILES...: the package
# NAME_<deb_version>_<arch>.deb exists with sound fields, is in SECTION, depends on the package
# of every library EXECUTABLE links and on EXTRA_DEPENDS, holds exactly FILES (plus, for the
# game, its assets) with its executable (FILES' first) stripped, and its changelog is the one
# of its version.
check_package() {
  local name="$1" section="$2" exe="$3" extra="$4"
  shift 4
  local deb="$scratch/${name}_${deb_version}_${arch}.deb"
  [ -f "$deb" ] || {
    fail "no $(basename "$deb") in: $(ls "$scratch")"
    return
  }
  dpkg-deb -I "$deb"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = "$name" ] || fail "$name: Package is $(field Package)"
  [ "$(field Version)" = "$deb_version" ] || fail "$name: Version is $(field Version), not $deb_version"
  [ "$(field Source)" = trelvan ] || fail "$name: Source is $(field Source)"
  [ "$(field Architecture)" = "$arch" ] || fail "$name: Architecture is $(field Architecture)"
  [ "$(field Section)" = "$section" ] || fail "$name: Section is $(field Section), not $section"
  [ -n "$(field Maintainer)" ] || fail "$name: no Maintainer"
  [ "$(field Description | wc -l)" -ge 2 ] || fail "$name: no long description"

  local depends
  depends="$(field Depends | tr ',' '\n' | sed -E 's/^ +//; s/ +$//')"
  depends_on() { awk '{print $1}' <<<"$depends" | grep -qxF -- "$1"; }
  for pkg in $extra; do
    depends_on "$pkg" || fail "$name: Depends lacks $pkg: $(field Depends)"
  done
  grep -qE '^libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "$name: libc6 has no version bound (not from shlibdeps?)"
  # Every library the executable needs comes from one of the dependencies.
  local soname lib owner
  while read -r soname; do
    lib="$(ldconfig -p | awk -v s="$soname" '$1 == s && !found {print $NF; found = 1}')"
    [ -n "$lib" ] || {
      fail "$name: cannot resolve $soname"
      continue
    }
    owner="$(dpkg -S "$(readlink -f "$lib")" 2>/dev/null || dpkg -S "$lib" 2>/dev/null || true)"
    owner="${owner%%$'\n'*}"
    owner="${owner%%:*}"
    [ -n "$owner" ] || {
      fail "$name: no package owns $lib"
      continue
    }
    depends_on "$owner" || fail "$name: $soname comes from $owner, which Depends lacks"
  done < <(objdump -p "$exe" | awk '/NEEDED/ {print $2}')

  # The files, directories left out.
  dpkg-deb -c "$deb" | awk '$NF !~ /\/$/ {print $NF}' | sort >"$scratch/$name.files"
  printf '%s\n' "$@" | sort >"$scratch/$name.expected"
  if ! diff -u "$scratch/$name.expected" "$scratch/$name.files" >"$scratch/$name.diff"; then
    fail "$name: the files differ from the expected (- expected, + packaged): $(grep -E '^[-+]\.' "$scratch/$name.diff" | tr '\n' ' ')"
  fi
  mkdir -p "$scratch/$name"
  dpkg-deb -x "$deb" "$scratch/$name"
  dpkg-deb -e "$deb" "$scratch/$name/DEBIAN"
  if objdump -h "$scratch/$name/$1" | grep -qE '\.debug_info|\.comment'; then
    fail "$name: the packaged executable $1 is not stripped"
  fi
  zcat "$scratch/$name/usr/share/doc/$name/changelog.Debian.gz" | head -n 1 | grep -qF "trelvan ($deb_version)" ||
    fail "$name: the changelog does not start with $deb_version"
}
docs() { echo "./usr/share/doc/$1/copyright ./usr/share/doc/$1/changelog.Debian.gz"; }

app=org.trelvan.Trelvan
# shellcheck disable=SC2207  # the doc paths have no spaces
game_files=(./usr/games/trelvan $(docs trelvan) "./usr/share/applications/$app.desktop"
  "./usr/share/metainfo/$app.metainfo.xml" ./usr/share/man/man6/trelvan.6.gz
  ./usr/share/icons/hicolor/scalable/apps/trelvan.svg)
for size in 48 128 256; do game_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/trelvan.png"); done
while read -r a; do game_files+=("./usr/share/trelvan/${a#./}"); done < <(cd "$src/assets" && find . -type f)
check_package trelvan games "$build/trelvan" \
  "libstdc++6 libsdl2-2.0-0 libopenal1 libsqlite3-0 libfreetype6 libharfbuzz0b libfribidi0 libfontconfig1
   libepoxy0 fonts-dejavu-core fonts-wqy-microhei libgl1 libegl1" "${game_files[@]}"
[ "$("$scratch/trelvan/usr/games/trelvan" --version | head -n1)" = "trelvan $version" ] || fail "the packaged trelvan --version"
# The game starts the server for its online features: its package is recommended, the same build.
grep -qF "trelvan-services (= $deb_version)" <<<"$(dpkg-deb -f "${games[0]}" Recommends)" ||
  fail "trelvan does not recommend trelvan-services (= $deb_version)"

# shellcheck disable=SC2046  # the doc paths have no spaces
check_package trelvan-services net "$build/trelvan-services" "systemd libenet7 libsodium23 libsqlite3-0" \
  ./usr/bin/trelvan-services ./etc/trelvan/services.conf ./usr/lib/systemd/system/trelvan-services.service \
  ./usr/lib/sysusers.d/trelvan-services.conf ./usr/lib/tmpfiles.d/trelvan-services.conf \
  ./usr/share/man/man8/trelvan-services.8.gz $(docs trelvan-services)
s="$scratch/trelvan-services"
[ "$("$s/usr/bin/trelvan-services" --version)" = "trelvan-services $version" ] ||
  fail "the packaged trelvan-services --version"
grep -qxF 'ExecStart="/usr/bin/trelvan-services" --config "/etc/trelvan/services.conf"' \
  "$s/usr/lib/systemd/system/trelvan-services.service" || fail "the packaged unit does not run /usr/bin/trelvan-services"
# The operator's edits to the config survive upgrades: dpkg keeps it as a conffile.
grep -qxF /etc/trelvan/services.conf "$s/DEBIAN/conffiles" || fail "services.conf is not a conffile"
for script in postinst prerm postrm; do
  [ -x "$s/DEBIAN/$script" ] || {
    fail "no executable $script"
    continue
  }
  sh -n "$s/DEBIAN/$script" || fail "$script is not valid sh"
done
grep -q 'systemd-sysusers trelvan-services.conf' "$s/DEBIAN/postinst" || fail "postinst does not make the user"
# The state directory exists outside systemd too, for the server run by hand as its user.
grep -q 'systemd-tmpfiles --create trelvan-services.conf' "$s/DEBIAN/postinst" ||
  fail "postinst does not make /var/lib/trelvan"
finish
