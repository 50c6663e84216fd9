#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libbz2-dev bzip2 libjpeg62-turbo-dev libicu-dev
  python3
  # desktop and printouts; the layouts' fonts print in Kinnari, Umpush and Loma
  # (fonts-thai-tlwg) and Liberation Sans (platform/ui/font_substitution.cpp)
  qt6-base-dev qt6-base-dev-tools libgl-dev fontconfig fonts-thai-tlwg fonts-liberation2 libgif-dev
  # test-only references
  libcrypto++-dev libzxing-dev libsqlite3-dev poppler-utils libqt6sql6-sqlite libwmf-bin
  gsfonts  # the metafile reader draws nothing without its fonts
  xvfb openbox xdotool  # windows tested under a real X server with a window manager
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
