# Cross-compiling for Windows with Debian's mingw-w64 (the win32 thread
# model), for the target that TROVANEL_MINGW_PREFIX names; included by the
# tool chain file of each target. Programs and libraries come from the
# cross tool chain's own sysroot; only the build's helper tools (windres
# aside) are the machine's.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${TROVANEL_MINGW_PREFIX}-gcc-win32 ${TROVANEL_MINGW_PREFIX}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TROVANEL_MINGW_PREFIX}-g++-win32 ${TROVANEL_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TROVANEL_MINGW_PREFIX}-windres REQUIRED)
find_program(TROVANEL_MINGW_OBJDUMP NAMES ${TROVANEL_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${TROVANEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
