#!/bin/bash
# Fails when a C++ source or test file differs from the layout in .clang-format;
# `clang-format -i FILE` lays a file out again.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 -P"$(nproc)" -n 50 clang-format --dry-run --Werror
else
    find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 \
        | xargs -0 -P"$(nproc)" -n 50 clang-format --dry-run --Werror
fi
