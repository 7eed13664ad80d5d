# Every library here comes from Debian packages that ./run and ./test install (see tools/setup.sh).
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(glm REQUIRED)
if(VIZA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VIZA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Physics: Bullet (collision world, dynamics) through its pkg-config file.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# Navigation: Recast (mesh building) and Detour (queries). Debian ships no CMake or pkg-config
# files for them, so the libraries are found by name.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  add_library(recast::${lib} UNKNOWN IMPORTED)
  set_target_properties(recast::${lib} PROPERTIES IMPORTED_LOCATION ${RECAST_${lib}_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${RECAST_INCLUDE_DIR})
endforeach()
