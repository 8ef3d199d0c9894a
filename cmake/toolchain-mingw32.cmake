# Cross toolchain for the 32-bit Windows DLLs: Debian's mingw-w64 i686 compiler.
# The prefix made by build-windows-deps.sh is searched too when VMX_DEPS_PREFIX is given (as a cache entry or in
# the environment), so find_package(JPEG), (PNG) and (BZip2) find the static cross libraries there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VMX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VMX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VMX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VMX_MINGW_PREFIX}-windres)

if(NOT VMX_DEPS_PREFIX AND DEFINED ENV{VMX_DEPS_PREFIX})
  set(VMX_DEPS_PREFIX $ENV{VMX_DEPS_PREFIX})
endif()
# The compiler checks run in projects of their own; they need the prefix as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VMX_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VMX_MINGW_PREFIX})
if(VMX_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VMX_DEPS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
