#!/usr/bin/env bash
# Unattended extraction of a finished file against unzip and bsdtar on the
# same archive, into a folder on tmpfs:
#   (a) one file of 210 MB (base64 text: deflates to about three quarters),
#   (b) 10,000 small files in 100 nested folders.
# Times with hyperfine, peak memory with /usr/bin/time -v.
# Usage: bench/extract_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
kxmake="$build/tools/kxmake/kxmake"
kxsfx="$build/tools/kxsfx/kxsfx"
for tool in hyperfine unzip bsdtar zip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$kxmake" ] && [ -x "$kxsfx" ] || { echo "build kxmake and kxsfx first ($build)" >&2; exit 1; }

work=$(mktemp -d /tmp/kx-bench-XXXXXX)       # archives and finished files
target=$(mktemp -d /dev/shm/kx-bench-XXXXXX)  # extraction folders (tmpfs)
trap 'rm -rf "$work" "$target"' EXIT

# (a) one large file.
mkdir -p "$work/large"
(set +o pipefail; base64 -w 76 /dev/urandom | head -c 210M >"$work/large/big.txt")
# (b) many small files in nested folders.
python3 - "$work/small" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(7)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(500)]
for d in range(100):
    folder = os.path.join(root, f"teil{d // 10:02d}", f"gruppe{d % 10:02d}")
    os.makedirs(folder, exist_ok=True)
    for f in range(100):
        with open(os.path.join(folder, f"datei{f:03d}.txt"), "w") as out:
            out.write(' '.join(random.choice(words) for _ in range(random.randint(50, 600))))
PY

results="$work/results.md"
: >"$results"
for set in large small; do
  (cd "$work/$set" && zip -q -r "$work/$set.zip" .)
  "$kxmake" --stub "$kxsfx" -o "$work/$set.exe" "$work/$set.zip" >/dev/null
  out="$target/$set"
  # The finished file runs unattended; its target in DOS form (drive C: is the host root).
  dosout="C:${out//\//\\}"
  hyperfine --warmup 1 --runs 5 --export-markdown "$work/$set-times.md" \
    --prepare "rm -rf '$out'" \
    -n "kxsfx" "'$work/$set.exe' /AUTO '$dosout'" \
    -n "unzip" "unzip -q -o '$work/$set.zip' -d '$out'" \
    -n "bsdtar" "mkdir -p '$out' && bsdtar -xf '$work/$set.zip' -C '$out'"
  {
    echo "### $set: $(du -sh "$work/$set" | cut -f1) in $(find "$work/$set" -type f | wc -l) files, archive $(du -h "$work/$set.zip" | cut -f1)"
    echo
    cat "$work/$set-times.md"
    echo
    echo "| Command | Peak memory (max RSS) |"
    echo "|:---|---:|"
    for cmd in kxsfx unzip bsdtar; do
      rm -rf "$out" && mkdir -p "$out"
      case $cmd in
        kxsfx) run=("$work/$set.exe" /AUTO "$dosout") ;;
        unzip) run=(unzip -q -o "$work/$set.zip" -d "$out") ;;
        bsdtar) run=(bsdtar -xf "$work/$set.zip" -C "$out") ;;
      esac
      rss=$(/usr/bin/time -v "${run[@]}" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
      echo "| $cmd | $rss KB |"
    done
    # The extracted tree must be the one unzip makes.
    rm -rf "$out" "$out.ref"
    "$work/$set.exe" /AUTO "$dosout" >/dev/null 2>&1
    unzip -q -o "$work/$set.zip" -d "$out.ref"
    if diff -r "$out" "$out.ref" >/dev/null; then echo; echo "Extracted trees identical to unzip's."; else echo; echo "TREES DIFFER"; fi
    echo
  } >>"$results"
  rm -rf "$out" "$out.ref"
done
cat "$results"
