#!/bin/sh
# Compiler launcher of the GoogleTest programs' diagnostics targets
# (KV_TEST_DIAGNOSTICS in tests/CMakeLists.txt): runs the compile command,
# whose -fsyntax-only has the compiler report its warnings and errors
# without writing code, then leaves an empty file where the command names
# its object file, so that the build takes the check as done until a
# source or a header it read changes (the compiler writes the list of
# those as usual).
# usage: sh diagnostics_only.sh COMPILER ARG...
set -e
"$@"
object=""
previous=""
for arg in "$@"; do
  [ "$previous" = "-o" ] && object=$arg
  previous=$arg
done
[ -z "$object" ] || : > "$object"
