#!/usr/bin/env bash
# The game for a phone's processor: builds everything for arm64 (glibc) with Debian's cross
# compiler and runs the suite under qemu-user. One command:
#   tools/arm64.sh              sysroot (made once), configure, build, every test
#   tools/arm64.sh -R Physics   extra arguments go to ctest
#   ARM64_BUILD_ONLY=1 tools/arm64.sh   no tests
# The sysroot is made from Debian's own arm64 packages under build/arm64-sysroot, so the host's
# libraries are left alone (adding arm64 as a foreign dpkg architecture would upgrade them). Its
# packages are unpacked, not configured: a sysroot only needs their files, and no arm64 program
# runs while it is made. A changed package list makes it anew.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

# On the host: the cross compiler, debootstrap and qemu.
ARM64_HOST_PACKAGES=(g++-aarch64-linux-gnu debootstrap qemu-user-static binfmt-support)
# In the sysroot: the arm64 packages of everything tools/setup.sh installs but the host's tools
# (what the project links against, and what its tests load: the JVM, Mesa), and the C and C++
# libraries the cross compiler builds against.
ARM64_HOST_ONLY=" g++ clang cmake ninja-build pkg-config xvfb xauth "
ARM64_SYSROOT_PACKAGES=(libc6-dev libstdc++-12-dev libgcc-12-dev)
for p in "${VIZA_PACKAGES[@]}"; do
  [[ $ARM64_HOST_ONLY == *" $p "* ]] || ARM64_SYSROOT_PACKAGES+=("$p")
done
sysroot=$PWD/build/arm64-sysroot
jobs=${ARM64_JOBS:-$(nproc)}

VIZA_PACKAGES+=("${ARM64_HOST_PACKAGES[@]}")
viza_install

# The Debian mirror and release the host installs from, so the sysroot matches its compilers.
host_mirror() {
  local uri
  uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -v security | head -1 || true)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $0 !~ /security/ {print $2; exit}' \
    /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$uri" ] || { echo "arm64: no Debian mirror in /etc/apt" >&2; exit 1; }
  echo "$uri"
}

make_sysroot() {
  local stamp=$sysroot/.viza-packages
  local want
  want=$(printf '%s\n' "${ARM64_SYSROOT_PACKAGES[@]}")
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    return 0
  fi
  local suite start=$SECONDS
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "arm64: making the sysroot ($suite, $(host_mirror)) in $sysroot"
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  local include
  include=$(IFS=,; echo "${ARM64_SYSROOT_PACKAGES[*]}")
  # --foreign fetches every package with its dependencies and unpacks only the base system;
  # the rest are unpacked below, over the merged /usr's directory links.
  debootstrap --arch=arm64 --variant=minbase --foreign --include="$include" \
    "$suite" "$sysroot" "$(host_mirror)" >"$sysroot.log" 2>&1 ||
    { tail -20 "$sysroot.log" >&2; exit 1; }
  for deb in "$sysroot"/var/cache/apt/archives/*.deb; do
    dpkg-deb --fsys-tarfile "$deb" | tar -x --keep-directory-symlink -C "$sysroot"
  done
  rm -f "$sysroot"/var/cache/apt/archives/*.deb
  # Some packages link files by absolute path; inside the sysroot they must point into it, not
  # at the host's files.
  local link target
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    if [ -e "$sysroot$target" ]; then
      ln -sfn "$(realpath -ms --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
    fi
  done < <(find "$sysroot" -type l -lname '/*' -print0)
  echo "$want" >"$stamp"
  echo "arm64: sysroot ready ($(du -sh "$sysroot" | cut -f1)) in $((SECONDS - start)) s"
}

# Debian's arm64 Bullet and Recast are compiled with fused multiply-adds (GCC's default there),
# which x86-64's baseline has none of: physics and navigation would drift apart from the first
# step. They are rebuilt from Debian's own source packages without them, and put in place of the
# sysroot's copies (same versions, same library names).
physics_from_source() {
  local stamp=$sysroot/.viza-physics
  [ -f "$stamp" ] && return 0
  local start=$SECONDS src=$PWD/build/arm64-sources suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  rm -rf "$src"
  mkdir -p "$src/lists/partial" "$src/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(host_mirror) $suite main" \
    >"$src/sources.list"
  # A private package list, so the host's apt configuration is left as it is.
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$src/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$src/lists" -o "Dir::Cache=$src/cache" -o APT::Sandbox::User=root)
  "${apt[@]}" update >"$src/apt.log" 2>&1 || { tail "$src/apt.log" >&2; exit 1; }
  (cd "$src" && "${apt[@]}" source bullet recastnavigation >>"$src/apt.log" 2>&1) ||
    { tail "$src/apt.log" >&2; exit 1; }
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm64-toolchain.cmake"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-ffp-contract=off -DCMAKE_CXX_FLAGS=-ffp-contract=off
    -DBUILD_SHARED_LIBS=ON)
  cmake -S "$src"/bullet-*/ -B "$src/bullet-build" "${common[@]}" -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF >"$src/bullet.log" 2>&1
  cmake --build "$src/bullet-build" -j "$jobs" --target LinearMath BulletCollision BulletDynamics \
    >>"$src/bullet.log" 2>&1 || { tail -20 "$src/bullet.log" >&2; exit 1; }
  cmake -S "$src"/recastnavigation-*/ -B "$src/recast-build" "${common[@]}" \
    -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF \
    >"$src/recast.log" 2>&1
  cmake --build "$src/recast-build" -j "$jobs" --target Recast Detour >>"$src/recast.log" 2>&1 ||
    { tail -20 "$src/recast.log" >&2; exit 1; }
  local lib=$sysroot/usr/lib/aarch64-linux-gnu built
  for name in LinearMath BulletCollision BulletDynamics Recast Detour; do
    built=$(find "$src" -name "lib$name.so.*" -type f | head -1)
    [ -n "$built" ] && [ -e "$lib/$(basename "$built")" ] ||
      { echo "arm64: lib$name was not built like the sysroot's (${built:-none})" >&2; exit 1; }
    cp "$built" "$lib/"
  done
  touch "$stamp"
  echo "arm64: Bullet and Recast built from source in $((SECONDS - start)) s"
}

# Tests start arm64 programs of their own (the game, the crash tests' children), so the kernel
# must hand arm64 executables to qemu; QEMU_LD_PREFIX points it at the sysroot's loader.
enable_qemu() {
  if [ ! -e /proc/sys/fs/binfmt_misc/status ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
    update-binfmts --enable qemu-aarch64 >/dev/null 2>&1 || true
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
    echo "arm64: qemu-aarch64 is not registered with binfmt_misc (as root:" \
      "mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc; update-binfmts --enable qemu-aarch64)" >&2
    exit 1
  fi
  export QEMU_LD_PREFIX=$sysroot
}

make_sysroot
physics_from_source
enable_qemu
export VIZA_ARM64_SYSROOT=$sysroot
start=$SECONDS
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
echo "arm64: built in $((SECONDS - start)) s"
[ -n "${ARM64_BUILD_ONLY:-}" ] && exit 0
start=$SECONDS
status=0
ctest --preset arm64 -j "$jobs" "$@" || status=$?
echo "arm64: suite under qemu took $((SECONDS - start)) s"
exit $status
