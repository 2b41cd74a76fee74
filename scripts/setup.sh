#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

# The second implementations the tests compare against come from here too: libsodium, the argon2
# command, minisign, zip/unzip, sqlite3, Python's cbor2, and pngcheck and exiftool for the image
# metadata stripping. Python's `cryptography` in this release has no ML-DSA/ML-KEM: that check
# runs where a newer one is installed and says why it skipped elsewhere, while PQClean (an npm
# package) checks the same keys on every machine. iproute2 brings up the loopback of the tests'
# own network namespace; xclip reads and fills the test display's clipboard; locales brings the
# locale sources the tests compile a Finnish locale from. The host shrinks screenshots with
# gdk-pixbuf (its own package reads PNG, JPEG and GIF; webp-pixbuf-loader adds WebP), zlib, and
# libdeflate, which inflates a large PNG several times faster than zlib.
APT_PACKAGES=(
  cmake g++ pkg-config git clang-format clang-tidy
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev brotli nlohmann-json3-dev
  libsqlite3-dev libcurl4-openssl-dev libsecret-1-dev libsecret-tools libnotify-dev libnotify-bin libargon2-dev
  libgdk-pixbuf-2.0-dev webp-pixbuf-loader zlib1g-dev libdeflate-dev
  libsodium-dev minisign libgtest-dev googletest argon2 python3-cryptography-vectors
  xvfb xauth dbus-daemon dbus-x11 openbox gnome-keyring webkit2gtk-driver x11-utils xdotool xclip zip unzip
  python3 python3-cbor2 sqlite3 iproute2 openssl chromium pngcheck libimage-exiftool-perl locales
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

# npm ci only when the installed packages do not come from this lock file. A node_modules that is
# a symbolic link is a shared install (another checkout's): leave it alone.
lock_sum="$(sha256sum package-lock.json | cut -d' ' -f1)"
if [ -L node_modules ]; then
  :
elif [ ! -d node_modules ] || [ "$(cat node_modules/.pemra-lock-sum 2>/dev/null)" != "$lock_sum" ]; then
  # pqclean would otherwise compile every algorithm it carries into a native addon (minutes); the
  # tests use only the WebAssembly module it ships. npm warns that it does not know the setting.
  npm_config_pqclean_backend=wasm npm ci --no-audit --no-fund
  echo "$lock_sum" > node_modules/.pemra-lock-sum
fi
