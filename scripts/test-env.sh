# Environment for running the test executables by hand or from scripts/test.sh:
#   source scripts/test-env.sh
_mrv_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=${_mrv_root}/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The ThreadSanitizer tree (scripts/test.sh builds it beside the main one).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=${_mrv_root}/scripts/tsan.supp"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
unset _mrv_root
