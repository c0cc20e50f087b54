# Cross build for 32-bit Windows with the posix-thread MinGW-w64 compilers; compile and link only
# (32-bit programs cannot start on these machines).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
