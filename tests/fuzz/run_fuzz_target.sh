#!/bin/sh
# Runs one fuzz target for ctest:
#   run_fuzz_target.sh WORK FINDINGS REPEAT COMMAND [ARGUMENT...]
# WORK is the folder the target keeps the new inputs it finds in (its first
# corpus folder), FINDINGS the folder it writes a failing input to.
# With REPEAT 1 (a fixed seed) the run repeats itself: the work folder
# starts empty and the target runs without address randomisation, so that
# code that goes by an address takes the same path every time. With 0 the
# work folder keeps what earlier runs found.
set -eu
work=$1 findings=$2 repeat=$3
shift 3
mkdir -p "$findings"
if [ "$repeat" = 1 ]; then
  rm -rf "$work"
  mkdir -p "$work"
  exec setarch "$(uname -m)" -R "$@"
fi
mkdir -p "$work"
exec "$@"
