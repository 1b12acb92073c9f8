#!/usr/bin/env bash
# Formats every C++ file of the repository with clang-format (.clang-format).
#   scripts/format.sh          rewrite the files that differ
#   scripts/format.sh --check  change nothing; list the files that differ and fail
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -u)
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
  # Files in batches of 40 (clang-format's start-up costs more than most
  # files), the batches in parallel. A file that differs is named in the
  # violation warnings clang-format prints for it; any other complaint
  # (no clang-format, a style it cannot read) fails the check.
  report=$(mktemp)
  trap 'rm -f "$report"' EXIT
  status=0
  printf '%s\0' "${files[@]}" |
    xargs -0 -r -P "$(nproc)" -n 40 clang-format --dry-run --Werror >/dev/null 2>"$report" ||
    status=$?
  violation=': error: code should be clang-formatted'
  mapfile -t bad < <(grep -F -- "$violation" "$report" | sed -E 's/:[0-9]+:[0-9]+: error: .*//' | sort -u)
  if [ "$status" -ne 0 ] && [ ${#bad[@]} -eq 0 ] || grep -q ': error: ' <(grep -vF -- "$violation" "$report"); then
    echo "clang-format could not check the code format:" >&2
    grep -vF -- "$violation" "$report" | sort -u | head -20 >&2
    exit 1
  fi
  if [ ${#bad[@]} -gt 0 ]; then
    echo "These files differ from the code format (run scripts/format.sh):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "Code format: ${#files[@]} files checked"
else
  printf '%s\n' "${files[@]}" | xargs -r -P "$(nproc)" -n 16 clang-format -i
fi
