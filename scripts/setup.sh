#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  cmake g++ pkg-config git
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev brotli nlohmann-json3-dev
  libsqlite3-dev libcurl4-openssl-dev libsecret-1-dev libsecret-tools libnotify-dev libnotify-bin
  libsodium-dev minisign libgtest-dev googletest argon2 python3-cryptography-vectors
  xvfb xauth dbus-daemon dbus-x11 openbox gnome-keyring webkit2gtk-driver x11-utils xdotool zip unzip
  python3-cbor2
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
