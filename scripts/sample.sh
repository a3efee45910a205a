#!/usr/bin/env bash
# Builds the project, packs the repository's docs/ folder into a
# self-extracting file with kxmake (and tests it), and runs that file
# unattended (AUTO) on the headless screen into a fresh folder; prints what
# the program showed and what it extracted.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/ensure-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvex-sample.XXXXXX")
trap 'rm -rf "$work"' EXIT  # the finished file holds the whole extractor program
./build/tools/kxmake/kxmake --info "Die Dokumentation des Korvex Self-Extractor" \
  -o "$work/docs.exe" docs/
./build/tools/kxmake/kxmake test "$work/docs.exe" >/dev/null

target="$work/entpackt"
status=0
KORVEX_TRANSCRIPT="$work/transcript.jsonl" "$work/docs.exe" -AUTO "$target" || status=$?

echo "== What the program showed (transcript):"
cat "$work/transcript.jsonl"
echo "== Exit code: $status"
echo "== Extracted into $target:"
(cd "$target" && find . -type f | sort)
if diff -r docs "$target" >/dev/null; then
  echo "== The extracted files equal docs/."
else
  echo "== The extracted files differ from docs/." >&2
  exit 1
fi
