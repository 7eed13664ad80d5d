# Cross build for arm64 (glibc) with Debian's cross compiler against the sysroot that
# tools/arm64.sh makes from Debian's arm64 packages; tests and programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

get_filename_component(_viza_sysroot "${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot" ABSOLUTE)
if(NOT EXISTS "${_viza_sysroot}/usr/include")
  message(FATAL_ERROR "No arm64 sysroot in ${_viza_sysroot}: tools/arm64.sh makes it")
endif()
set(CMAKE_SYSROOT "${_viza_sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${_viza_sysroot}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${_viza_sysroot}/usr/lib/aarch64-linux-gnu/pkgconfig:${_viza_sysroot}/usr/share/pkgconfig")

# The JNI tests load the sysroot's arm64 JVM; the host's javac compiles their Java classes.
set(JAVA_HOME "${_viza_sysroot}/usr/lib/jvm/java-17-openjdk-arm64")

# Programs a test starts inherit QEMU_LD_PREFIX, so the kernel's qemu handler (binfmt_misc) finds
# the sysroot's loader for them too.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env "QEMU_LD_PREFIX=${_viza_sysroot}"
    /usr/bin/qemu-aarch64-static)
