#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake make pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.4-dev
  libsqlcipher-dev sqlcipher
  liblz4-dev
  libssl-dev openssl
  nlohmann-json3-dev
  libcurl4-openssl-dev curl
  libboost-dev
  libbox2d-dev
  libstb-dev
  libsndfile1-dev
  libopenal-dev
  libopus-dev
  libcpp-httplib-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
  libfreetype-dev libharfbuzz-dev libfribidi-dev fonts-dejavu-core fonts-droid-fallback
  python3-websockets
  mono-mcs mono-runtime
  file
  clang libclang-rt-14-dev
)
# Node runs the object-storage test peer; from apt only when the machine has none.
command -v npm > /dev/null || PACKAGES+=(nodejs npm)

# The peer's pinned npm packages (package-lock.json), installed again only when the lock changed.
s3peer() {
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/support/s3peer"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  s3peer
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
s3peer
