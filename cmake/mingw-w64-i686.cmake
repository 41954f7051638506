# Cross-compiling for 32-bit Windows, as the handheld is:
# g++-mingw-w64-i686-win32.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TROVANEL_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
