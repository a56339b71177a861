# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# KESTROVA_WINDOWS_PREFIX names the folder with the static Windows libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(DEFINED ENV{KESTROVA_WINDOWS_PREFIX})
  set(KESTROVA_WINDOWS_PREFIX $ENV{KESTROVA_WINDOWS_PREFIX} CACHE PATH "Static Windows libraries")
endif()
if(KESTROVA_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KESTROVA_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C and C++ runtimes and winpthreads go into the executable: the run
# folder needs no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
