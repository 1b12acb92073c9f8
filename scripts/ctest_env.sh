# The sanitizers' settings and the display under which the test command
# runs ctest; sourced by scripts/test.sh and scripts/test_cpu.sh, with
# $here the checkout.
#
# The leak check's tracer does not follow the blocks of thread-local
# storage that libraries loaded later (GIO's modules) hand out: with
# clang 14's runtime on Debian 12's glibc it read a range of a thread
# that was ending and stopped the whole program ("Tracer caught signal
# 11") after every test had passed. The program's own thread-local
# storage, and the blocks it points to, are still scanned.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# ctest ARG... on a virtual X server and a session bus of the run's own.
# Every test runs in the tests' world (tests/support/tests_world.env, given
# by ctest), on the tests' own session bus, which starts only the services
# a check is about, whatever the machine has installed.
on_tests_display() { # command...
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    dbus-run-session --config-file="$here/tests/support/session_bus.conf" -- "$@"
}
