set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GORVANE_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${GORVANE_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GORVANE_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GORVANE_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GORVANE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(GORVANE_MANIFEST_ARCH x86)
# Doubles computed in SSE2 registers, as the x86_64 build computes them, not in
# the x87 unit's longer ones: distances, stops and their texts come out the same
# in both builds.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# Tests of this build run under 32-bit Wine in an emulated guest (scripts/i686-guest).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine32-run)
set(GORVANE_TESTS_IN_GUEST ON)
# The guest has Debian's interpreter only, at the path the tests name.
set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python for the tests (they run in the guest)")
