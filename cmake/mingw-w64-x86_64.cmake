# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads),
# package g++-mingw-w64-x86-64-posix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix) # GoogleTest builds C too
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# MinGW-w64 GCC keeps the stack aligned to 16 bytes only, yet spills
# 32-byte vectors there with aligned moves (GCC bug 54412). The assembler
# writes every aligned vector move as an unaligned one instead, which is
# as fast on aligned data and cannot fault on any (binutils 2.38 and later).
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
