# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the win32
# thread model: g++-mingw-w64-x86-64-win32). Programs and libraries come
# from the cross tool chain's own sysroot; only the build's helper tools
# (windres aside) are the machine's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TROVANEL_MINGW_PREFIX x86_64-w64-mingw32)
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
