#!/usr/bin/env bash
# Installs the Debian packages the build needs (nothing is downloaded from anywhere else).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  juce-modules-source-data
  libsleef-dev libfftw3-dev libsndfile1-dev
  libgtest-dev libbenchmark-dev
  librubberband-dev libsoundtouch-dev
  libcairo2-dev libpango1.0-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev
  xvfb openbox xfwm4 dbus fonts-liberation2 fonts-ipafont-gothic
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing Debian packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
