#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql
  libxlsxwriter-dev zlib1g-dev libminizip-dev libzint-dev libfreexl-dev libicu-dev
  libbenchmark-dev libsqlite3-dev libxcb1-dev qt6-translations-l10n
  xvfb xauth socat fonts-wqy-microhei poppler-utils zbar-tools
  postgresql postgresql-client libpq-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
