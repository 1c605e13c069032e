#!/usr/bin/env bash
# The README's two commands, typed in order in a fresh clone (of the
# committed HEAD of SOURCE_DIR): the first builds and starts the program
# (here without a terminal, so it must end with status 254 once it is
# built); then the test builds of the second must find tests in both
# builds. The second command's package installation and test runs are left
# out: `./test.sh --list` does its configure and build steps and lists the
# tests, so this test cannot start itself again.
#   readme_commands.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
for tool in git cmake ninja g++; do
  command -v "$tool" >/dev/null || { echo "readme_commands: skipped: $tool is missing"; exit 77; }
done
if ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
  echo "readme_commands: skipped: $source_dir is not a git checkout"
  exit 77
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "readme_commands: $*" >&2; exit 1; }

git clone -q "$source_dir" "$dir/clone"
cd "$dir/clone"

# The commands as the README gives them, in its "Two commands" block.
commands=$(awk '/^## Two commands/ {inside = 1} inside && /^```sh/ {block = 1; next}
                block && /^```/ {exit} block {sub(/ *#.*/, ""); print}' README.md)
[ "$commands" = $'./run-sample.sh\nbash .ci/run' ] ||
  fail "the README's two commands are no longer ./run-sample.sh and bash .ci/run: $commands"
grep -qx 'exec ./test.sh' .ci/run || fail ".ci/run does not end by running ./test.sh"

echo "readme_commands: ./run-sample.sh"
status=0
./run-sample.sh </dev/null >"$dir/sample.out" 2>&1 || status=$?
cat "$dir/sample.out"
[ "$status" -eq 254 ] || fail "./run-sample.sh ended with $status, not 254 (no terminal)"
grep -q 'needs a terminal' "$dir/sample.out" || fail "the program did not say it needs a terminal"
[ "$(stat -c %s sample/TIMELOG.BBS)" -eq 71 ] || fail "sample/TIMELOG.BBS is not one 71-byte record"
for step in configuring building writing starting; do
  grep -q "^run-sample.sh: $step" "$dir/sample.out" || fail "./run-sample.sh did not say it was $step"
done

echo "readme_commands: ./test.sh --list"
status=0
./test.sh --list >"$dir/list.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$dir/list.out"; fail "./test.sh --list ended with $status"; }
counts=$(sed -n 's/^Total Tests: //p' "$dir/list.out")
echo "readme_commands: tests found in build/ and build-asan/:" $counts
[ "$(wc -l <<<"$counts")" -eq 2 ] || fail "expected the test counts of two builds, got: $counts"
while read -r n; do
  [ "$n" -gt 0 ] || fail "a test build found no tests"
done <<<"$counts"
