# Toolchain for the Windows cross build: Debian's MinGW-w64 compilers and resource compiler
# for x86_64-w64-mingw32, with their own Windows headers and import libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FILTERDEMO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FILTERDEMO_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${FILTERDEMO_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${FILTERDEMO_MINGW_PREFIX}-windres)

# Headers and libraries come from the toolchain's sysroot only; programs run on this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${FILTERDEMO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
