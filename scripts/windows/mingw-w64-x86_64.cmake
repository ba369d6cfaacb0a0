# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads flavour).
# QUORVEL_MINGW_PREFIX names the folder that holds the cross-built dependencies.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(quorvel_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quorvel_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quorvel_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${quorvel_triplet}-windres)
set(CMAKE_AR ${quorvel_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${quorvel_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT QUORVEL_MINGW_PREFIX AND DEFINED ENV{QUORVEL_MINGW_PREFIX})
  set(QUORVEL_MINGW_PREFIX $ENV{QUORVEL_MINGW_PREFIX})
endif()
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVEL_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${QUORVEL_MINGW_PREFIX} /usr/${quorvel_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH ${QUORVEL_MINGW_PREFIX})

# pkg-config reads only the cross prefix and the toolchain's own modules.
set(ENV{PKG_CONFIG_LIBDIR} "${QUORVEL_MINGW_PREFIX}/lib/pkgconfig:/usr/${quorvel_triplet}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
if(QUORVEL_MINGW_PREFIX)
  set(wxWidgets_CONFIG_EXECUTABLE ${QUORVEL_MINGW_PREFIX}/bin/wx-config CACHE FILEPATH "")
endif()

# Everything static, so that no MinGW DLL has to sit beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# A static library links its own requirements too (libsndfile its codecs): pkg-config
# gives them with --static.
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")
