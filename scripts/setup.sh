#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# Does nothing when every package is already there; otherwise runs apt-get update once and installs the
# missing ones. Needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libepoxy-dev libglm-dev libstb-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  libsndfile1-dev libsamplerate0-dev libcli11-dev libkissfft-dev libcairo2-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dri libegl1 libgles-dev
  fonts-dejavu-core xvfb xauth xdotool espeak-ng flite sox libsox-fmt-all
  python3 openssl iproute2 stress-ng
  pulseaudio pulseaudio-utils
  emscripten dpkg-dev ninja-build nodejs librsvg2-bin chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# npm for the browser round's puppeteer-core: Debian's package, unless a nodejs from elsewhere brought its
# own (such a nodejs conflicts with Debian's npm).
if ! command -v npm >/dev/null; then missing+=(npm); fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
