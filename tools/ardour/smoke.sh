#!/usr/bin/env bash
# A check in a real host (not part of CI): Ardour 7 plays a sine through the installed
# Tamso.vst3 on a JACK dummy server and the pitch that comes out is measured. Needs the Debian
# packages ardour and jackd2, and the bundle in ~/.vst3 (scripts/build.sh puts it there).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'kill "$jack" 2>/dev/null || true; rm -rf "$work"' EXIT

jackd -d dummy -r 48000 -p 512 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
jack=$!
sleep 2

mkdir -p "$HOME/.config/ardour7/scripts"
cp "$here/probe.lua" "$HOME/.config/ardour7/scripts/tamso_probe.lua"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Tamso.vst3"
TAMSO_ARDOUR_SESSION="$work/session" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  timeout 180 ardour7-lua "$here/play.lua" 2>&1 | grep -E "^(ok|FAIL)"
