#!/usr/bin/env bash
# A check in a real host (not part of CI): Ardour 7 plays a sine through Tamso.vst3 on a JACK
# dummy server and the pitch that comes out is measured. Needs the Debian packages ardour and
# jackd2, and the bundle in ~/.vst3 (scripts/build.sh puts it there) or the one TAMSO_BUNDLE
# names.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bundle="$(cd "${TAMSO_BUNDLE:-$HOME/.vst3/Tamso.vst3}" && pwd)"
work="$(mktemp -d)"
jack=""
trap 'kill $jack 2>/dev/null || true; rm -rf "$work"' EXIT
# Ardour runs with a home of its own in which ~/.vst3 holds only the bundle under test (and its
# scripts folder the probe), and on a JACK server of its own, so that the user's settings and
# another check running at the same time are left alone.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export JACK_DEFAULT_SERVER="tamso-smoke-$$"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/scripts"
ln -s "$bundle" "$HOME/.vst3/Tamso.vst3"

jackd -d dummy -r 48000 -p 512 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
jack=$!
sleep 2

cp "$here/probe.lua" "$XDG_CONFIG_HOME/ardour7/scripts/tamso_probe.lua"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Tamso.vst3"
TAMSO_ARDOUR_SESSION="$work/session" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  timeout 180 ardour7-lua "$here/play.lua" 2>&1 | grep -E "^(ok|FAIL)"
