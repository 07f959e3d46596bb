#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scripts/fuzz must fail when a fuzz target ends with a non-zero status, even
# one that prints nothing and leaves no crash file, and pass when all end well.
set -u
root=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/good" "$dir/bad"
printf '#!/bin/sh\necho "Done 1 runs in 0 second(s)"\nexit 0\n' >"$dir/good/fuzz_fine"
cp "$dir/good/fuzz_fine" "$dir/bad/fuzz_fine"
printf '#!/bin/sh\necho "unknown flag" >&2\nexit 1\n' >"$dir/bad/fuzz_broken"
chmod +x "$dir"/good/fuzz_* "$dir"/bad/fuzz_*

fail=0
if ! FUZZ_PREBUILT="$dir/good" FUZZ_SECONDS=1 bash "$root/scripts/fuzz" short; then
  echo "FAIL: targets that all end well were reported as failed"; fail=1
fi
if FUZZ_PREBUILT="$dir/bad" FUZZ_SECONDS=1 bash "$root/scripts/fuzz" short; then
  echo "FAIL: a target that exits with status 1 counted as passed"; fail=1
fi
exit $fail
