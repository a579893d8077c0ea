#!/usr/bin/env bash
# cmake --install into a fresh prefix: every file lands under the prefix, in the freedesktop
# places, and the desktop entry, AppStream metadata and man page pass their validators.
#   installed_files_test.sh CMAKE BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/common.sh"
cmake="$1" build="$2" src="$3"
p="$scratch/prefix with space"
log="$scratch/install.log"
install_into "$cmake" "$build" "$p" >"$log"

# Nothing outside the prefix: cmake names every file it writes.
while read -r line; do
  case "$line" in
    "-- Installing: "* | "-- Up-to-date: "*)
      f="${line#-- *: }"
      [[ "$f" == "$p/"* ]] || fail "written outside the prefix: $f"
      ;;
  esac
done <"$log"
grep -q -- "-- Installing: $p/bin/trelvan" "$log" || fail "the install log names no executable"

app=org.trelvan.Trelvan
expected=(
  bin/trelvan
  "share/applications/$app.desktop"
  "share/metainfo/$app.metainfo.xml"
  share/man/man6/trelvan.6.gz
  share/icons/hicolor/scalable/apps/trelvan.svg
  share/icons/hicolor/48x48/apps/trelvan.png
  share/icons/hicolor/128x128/apps/trelvan.png
  share/icons/hicolor/256x256/apps/trelvan.png
  bin/trelvan-services
  etc/trelvan/services.conf
  lib/systemd/system/trelvan-services.service
  lib/sysusers.d/trelvan-services.conf
  lib/tmpfiles.d/trelvan-services.conf
  share/man/man8/trelvan-services.8.gz
)
for package in trelvan trelvan-services; do expected+=("share/doc/$package/copyright" "share/doc/$package/changelog.Debian.gz"); done
for f in "${expected[@]}"; do
  [ -f "$p/$f" ] || fail "missing: $f"
done
[ -x "$p/bin/trelvan" ] || fail "bin/trelvan is not executable"
[ -x "$p/bin/trelvan-services" ] || fail "bin/trelvan-services is not executable"

# The shipped assets, file for file.
diff -r "$src/assets" "$p/share/trelvan" >/dev/null || fail "share/trelvan differs from the source assets"

# Each PNG icon is the size its folder names (width and height: bytes 16..23 of a PNG).
for size in 48 128 256; do
  f="$p/share/icons/hicolor/${size}x${size}/apps/trelvan.png"
  [ -f "$f" ] || continue
  [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$f is not a PNG"
  dims="$(od -An -j16 -N8 -tu1 "$f" | tr -s ' ' | sed 's/^ //')"
  w=$(echo "$dims" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  h=$(echo "$dims" | awk '{print $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$f is ${w}x${h}, not ${size}x${size}"
done

# The desktop entry starts the installed executable by name and shows the installed icon.
desktop="$p/share/applications/$app.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
grep -qx "Exec=trelvan" "$desktop" || fail "the desktop entry does not run trelvan"
grep -qx "Icon=trelvan" "$desktop" || fail "the desktop entry does not show the trelvan icon"

metainfo="$p/share/metainfo/$app.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app.desktop"
[ "$(grep -c '<caption>' "$metainfo")" -ge 1 ] || fail "no screenshot has a caption"
if grep -q '@[A-Z_]*@' "$metainfo"; then fail "unfilled placeholders in the metainfo"; fi

# The man page renders, names itself trelvan(6) and carries the executable's version.
page="$(LC_ALL=C MANWIDTH=200 man -l -P cat "$p/share/man/man6/trelvan.6.gz" 2>"$scratch/man.err" | sed 's/.\x08//g')"
[ -s "$scratch/man.err" ] && fail "man -l: $(cat "$scratch/man.err")"
grep -q '^TRELVAN(6)' <<<"$page" || fail "the man page is not trelvan(6)"
version="$("$p/bin/trelvan" --version | head -n1)"
grep -qF "$version" <<<"$page" || fail "the man page is not the one of $version"
page="$(LC_ALL=C MANWIDTH=200 man -l -P cat "$p/share/man/man8/trelvan-services.8.gz" 2>"$scratch/man.err" | sed 's/.\x08//g')"
[ -s "$scratch/man.err" ] && fail "man -l: $(cat "$scratch/man.err")"
grep -q '^TRELVAN-SERVICES(8)' <<<"$page" || fail "the server's man page is not trelvan-services(8)"
grep -qF "$("$p/bin/trelvan-services" --version)" <<<"$page" || fail "the server's man page is not of its version"

# The copyright files are machine-readable (the format's header, a Files paragraph).
for package in trelvan trelvan-services; do
  c="$p/share/doc/$package/copyright"
  head -n 1 "$c" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$package's copyright is not machine-readable"
  grep -qx 'Files: \*' "$c" || fail "$package's copyright has no Files paragraph"
done
finish
