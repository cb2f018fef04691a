#!/usr/bin/env bash
# Renders the README's pictures of the editor from a test build (bash scripts/test.sh --quick
# or the build-tests directory of a configured tree).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
shot="$root/build-tests/tools/editorshot/tamso-editorshot"
bundle="$root/build-tests/Tamso.vst3"
"$shot" --bundle "$bundle" --output "$root/docs/editor.png"
"$shot" --bundle "$bundle" --output "$root/docs/editor-menu-ja.png" --language ja --menu 300,60 --hover "拡大"
echo "Wrote docs/editor.png and docs/editor-menu-ja.png"
