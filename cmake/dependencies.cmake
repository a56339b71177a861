# Finds the Debian packages Kestrova builds against; a missing one stops the
# configure step with the name of the package to install.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/dependencies-windows.cmake)
  return()
endif()

find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config not found: install the Debian package pkg-config (or run scripts/install-deps.sh)")
endif()

# kestrova_require(<target> <pkg-config module> <Debian package>)
function(kestrova_require target module debian_package)
  pkg_check_modules(${target} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${target}_FOUND)
    message(FATAL_ERROR "${module} not found: install the Debian package ${debian_package} (or run scripts/install-deps.sh)")
  endif()
  add_library(kestrova::${target} ALIAS PkgConfig::${target})
endfunction()

kestrova_require(gl gl libgl-dev)
kestrova_require(glu glu libglu1-mesa-dev)
kestrova_require(glut glut freeglut3-dev)
kestrova_require(glew glew libglew-dev)
kestrova_require(hidapi hidapi-hidraw libhidapi-dev)
kestrova_require(jpeg libjpeg libjpeg62-turbo-dev)

# SOIL ships no pkg-config file.
find_path(SOIL_INCLUDE_DIR SOIL/SOIL.h)
find_library(SOIL_LIBRARY SOIL)
if(NOT SOIL_INCLUDE_DIR OR NOT SOIL_LIBRARY)
  message(FATAL_ERROR "SOIL not found: install the Debian package libsoil-dev (or run scripts/install-deps.sh)")
endif()
add_library(kestrova_soil INTERFACE)
target_include_directories(kestrova_soil INTERFACE ${SOIL_INCLUDE_DIR})
target_link_libraries(kestrova_soil INTERFACE ${SOIL_LIBRARY})
add_library(kestrova::soil ALIAS kestrova_soil)

find_package(Threads REQUIRED)

set(KESTROVA_NIGHT_LIGHTS /usr/share/xplanet/images/night.jpg)
if(NOT EXISTS ${KESTROVA_NIGHT_LIGHTS})
  message(FATAL_ERROR "${KESTROVA_NIGHT_LIGHTS} not found: install the Debian package xplanet-images (or run scripts/install-deps.sh)")
endif()
