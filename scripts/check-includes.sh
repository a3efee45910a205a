#!/usr/bin/env bash
# Checks every include of the extractor's code (src/) against the order of its
# subsystems in src/layers.txt: a file may include its own subsystem's headers,
# those of the subsystems listed for it, the platform's win16.h and the
# standard library. The build refuses the same includes (each library sees only
# the folders it may use); this check names the file and the rule.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root/src"

declare -A allowed
while IFS= read -r line; do
  [[ "$line" =~ ^([a-z]+):(.*)$ ]] || continue
  allowed[${BASH_REMATCH[1]}]="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
done < layers.txt

failures=0
while IFS= read -r file; do
  subsystem=${file%%/*}
  if [[ "$file" != */* || -z "${allowed[$subsystem]+set}" ]]; then
    echo "src/$file: not in a subsystem folder listed in src/layers.txt"
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r header; do
    if [[ "$header" == "win16.h" ]]; then continue; fi
    used=${header%%/*}
    if [[ "$header" != */* || " ${allowed[$subsystem]} " != *" $used "* ]]; then
      folders=$(printf '%s/ ' ${allowed[$subsystem]})
      echo "src/$file includes \"$header\": $subsystem may include only ${folders}and win16.h"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)

if ((failures > 0)); then
  echo "$failures include(s) against the order of src/layers.txt"
  exit 1
fi
echo "every include in src/ follows src/layers.txt"
