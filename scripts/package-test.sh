#!/usr/bin/env bash
# Builds the Debian package and uses it as a new user would: installs it,
# makes a finished file from a folder with the installed kxmake, lists and
# tests it, runs it unattended on the headless screen and compares what it
# extracted with the folder. Also checks the extractor program's portability.
#
#   scripts/package-test.sh            install with apt (CI: a fresh machine)
#   scripts/package-test.sh --unpack   unpack the package into a scratch root
#                                      instead (a developer's machine stays as it is)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/ensure-packages.sh
mode=${1:-install}

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_BENCH=OFF >/dev/null
cmake --build build-package -j "$(nproc)" --target kxmake kxsfx
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/korvex-sfx_*.deb)
echo "== Package: $deb"
./scripts/check-portable.sh build-package/tools/kxsfx/kxsfx

work=$(mktemp -d "${TMPDIR:-/tmp}/korvex-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ "$mode" = "--unpack" ]; then
  dpkg-deb -x "$deb" "$work/root"
  kxmake="$work/root/usr/bin/kxmake"
else
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")" >/dev/null
  kxmake=kxmake
  dpkg -L korvex-sfx | grep -q 'man1/kxmake.1' && dpkg -L korvex-sfx | grep -q 'man7/korvex-sfx.7'
fi
"$kxmake" --version

# A folder as a user has one: nested, an empty folder, German names, an
# empty file and a file deflate cannot shrink.
src="$work/meine Dateien"
mkdir -p "$src/Unterordner/tief" "$src/leer"
seq 1 30000 >"$src/Unterordner/tief/zahlen.txt"
head -c 200000 /dev/urandom >"$src/zufall.bin"
: >"$src/nichts.txt"
echo "Grüße" >"$src/Grüße.txt"
touch -d '2001-02-03 04:05:06' "$src/Grüße.txt"

(cd "$work" && "$kxmake" -q -o setup.exe "meine Dateien/")
"$kxmake" list "$work/setup.exe"
"$kxmake" test "$work/setup.exe"

KORVEX_TRANSCRIPT="$work/transcript.jsonl" "$work/setup.exe" -AUTO "$work/entpackt" </dev/null
if grep -q '"event":"box"' "$work/transcript.jsonl"; then
  echo "== The unattended run showed a message box:" >&2
  cat "$work/transcript.jsonl" >&2
  exit 1
fi
diff -r "$src" "$work/entpackt"
[ "$(stat -c %Y "$src/Grüße.txt")" = "$(stat -c %Y "$work/entpackt/Grüße.txt")" ]
echo "== Installed package: built, listed, tested and extracted a folder unattended."
