#!/bin/bash
# Runs the floors check on tree, whose wrong includes are the lines marked "// wrong", and passes
# only when the check fails and names exactly those lines.
# Usage: check-floors-catches.sh <check-floors.sh> <tree>
set -uo pipefail
checker=$1
tree=$2

report=$("$checker" "$tree")
status=$?
echo "$report"
if [ "$status" -ne 1 ]; then
  echo "expected the check to fail with status 1, it gave $status"
  exit 1
fi
named=$(printf '%s\n' "$report" | grep -E '^[^ ]+:[0-9]+: ' | cut -d: -f1,2 | LC_ALL=C sort)
marked=$(cd "$tree" && grep -rn '// wrong' --include='*.h' --include='*.cpp' . | sed 's|^\./||' |
  cut -d: -f1,2 | LC_ALL=C sort)
if [ "$named" != "$marked" ]; then
  echo "named and marked lines differ:"
  diff <(echo "$marked") <(echo "$named")
  exit 1
fi
echo "the check named all $(echo "$marked" | wc -l) marked lines and no other"
