#!/bin/bash
# Draws every framework widget and own control of the dialogs with the
# editor's look-and-feel onto one PNG for people to look at.
#   bash scripts/contact-sheet.sh [out.png]     (default build/contact-sheet.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/contact-sheet.png}")"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target test_gui
MORVANTA_CONTACT_SHEET="$out" build/tests/gui/test_gui --gtest_filter='FrameworkWidgets.ContactSheet'
