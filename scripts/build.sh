#!/usr/bin/env bash
# Builds the plug-in, installs Tamso.vst3 into ~/.vst3 and renders a short demo through it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAMSO_BUILD_TESTS=OFF -DTAMSO_BUILD_BENCH=OFF > /dev/null
cmake --build build -j "$jobs"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tamso.vst3"
cp -r build/Tamso.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Tamso.vst3"

if [ -x build/tools/render/tamso-render ]; then
  mkdir -p demo
  build/tools/render/tamso-render --bundle "$HOME/.vst3/Tamso.vst3" --generate demo-voice --seconds 4 \
    --set "Control Start=0" --set "Control End=+12" --set "Control=100" \
    --output demo/tamso-demo.wav
  echo "Rendered demo/tamso-demo.wav"
fi
