# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix thread model, for std::thread
# and std::mutex). The binaries are linked statically against the compiler's run-time libraries,
# so that they run under wine or on Windows without DLLs of their own beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Where the target's libraries live (MinGW's own, and any prefix the caller adds, e.g. GoogleTest).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# With PINVANE_MINGW_SHARED_RUNTIME the run-time libraries stay DLLs instead: Qt's DLLs and a
# program linked against them must share one C++ run time.
if(NOT PINVANE_MINGW_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

# Lets CMake run the test programs (test discovery) where the caller has wine.
find_program(PINVANE_WINE NAMES wine)
if(PINVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PINVANE_WINE})
endif()
