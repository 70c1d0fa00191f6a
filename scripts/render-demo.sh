#!/bin/bash
# Renders the demo through a built plug-in with our host: tools/demo/demo.mid
# played on the sound of tools/demo/demo-state.xml, with the tail rendered
# until the reverb has died below -90 dBFS (at most 30 s after the last note).
# Usage: render-demo.sh <morvanta-host> <plugin.so> <out.wav>
set -euo pipefail
cd "$(dirname "$0")/.."
"$1" render "$2" tools/demo/demo.mid "$3" --state tools/demo/demo-state.xml --tail 30 --tail-below -90
