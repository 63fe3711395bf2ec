#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: apt-get
# runs only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libsimpleini-dev libcli11-dev nlohmann-json3-dev libfast-float-dev zlib1g-dev
  libpugixml-dev  # the XML header of sensor log recordings
  libxlsxwriter-dev  # spreadsheet exports
  libssl-dev  # SHA-256 of downloaded updates (libcrypto)
  clang libclang-rt-14-dev
  qt6-base-dev libqcustomplot-dev libgif-dev libgl-dev
  qt6-svg-dev  # chart pictures as SVG
  ccache  # optional: rebuilds in several build folders share objects
  xvfb imagemagick  # scripts/screenshots.sh: the program on a virtual screen, saved as PNG
  python3-pymodbus python3-serial python3-serial-asyncio  # an independent Modbus TCP server for the gateway-addressing tests (its server module imports serial)
  python3-openpyxl libxml2-utils unrtf poppler-utils  # independent readers of the exported files in the tests
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
