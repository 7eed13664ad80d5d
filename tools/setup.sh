#!/usr/bin/env bash
# Installs the Debian packages the project builds with, when any is missing, then configures and
# builds one preset. Sourced by ./run and ./test; PRESET picks the build (release by default).
set -euo pipefail

VIZA_PACKAGES=(
  g++ clang cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libglm-dev
  libbullet-dev librecast-dev
  libsdl2-dev
  libgles-dev libegl-dev libfreetype-dev libpng-dev fonts-wqy-microhei
  libtinygltf-dev libstb-dev libmeshoptimizer-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0
  openjdk-17-jdk-headless
)

viza_missing_packages() {
  local missing=()
  for p in "${VIZA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

viza_install() {
  local missing
  missing=$(viza_missing_packages)
  [ -z "$missing" ] && return 0
  local cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing"
  if [ "$(id -u)" -eq 0 ]; then
    echo "viza: installing $missing"
    apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >/dev/null
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    echo "viza: installing $missing"
    sudo apt-get update -q >/dev/null
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >/dev/null
  else
    echo "viza: missing packages: $missing" >&2
    echo "viza: run as root:  $cmd" >&2
    exit 1
  fi
}

viza_build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  ln -sf "build/$preset/compile_commands.json" compile_commands.json
}
