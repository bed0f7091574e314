# Counting checks, for the test scripts that go on after a failed check and sum up at the end:
# check WHAT COMMAND... runs the command and prints "ok" or "FAIL" with WHAT. Sourced.
passed=0
failed=0
check() {
  local what="$1"
  shift
  if "$@"; then
    echo "  ok    $what"
    passed=$((passed + 1))
  else
    echo "  FAIL  $what"
    failed=$((failed + 1))
  fi
}
