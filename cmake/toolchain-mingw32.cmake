# Cross toolchain for the Windows DLLs: Debian's mingw-w64 compiler, i686 for the 32-bit DLLs a viewer loads.
# VMX_WINDOWS_ARCH=x86_64 (a cache entry or in the environment) builds the same sources as 64-bit DLLs: the DLL
# check runs those under wine on machines that cannot run 32-bit programs.
# The prefix made by build-windows-deps.sh is searched too when VMX_DEPS_PREFIX is given (as a cache entry or in
# the environment), so find_package(JPEG), (PNG) and (BZip2) find the static cross libraries there.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT VMX_WINDOWS_ARCH)
  if(DEFINED ENV{VMX_WINDOWS_ARCH})
    set(VMX_WINDOWS_ARCH $ENV{VMX_WINDOWS_ARCH})
  else()
    set(VMX_WINDOWS_ARCH i686)
  endif()
endif()
if(NOT VMX_WINDOWS_ARCH MATCHES "^(i686|x86_64)$")
  message(FATAL_ERROR "VMX_WINDOWS_ARCH must be i686 or x86_64")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VMX_WINDOWS_ARCH})
set(VMX_MINGW_PREFIX ${VMX_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${VMX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VMX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VMX_MINGW_PREFIX}-windres)

if(NOT VMX_DEPS_PREFIX AND DEFINED ENV{VMX_DEPS_PREFIX})
  set(VMX_DEPS_PREFIX $ENV{VMX_DEPS_PREFIX})
endif()
# The compiler checks run in projects of their own; they need the prefix as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VMX_DEPS_PREFIX VMX_WINDOWS_ARCH)

set(CMAKE_FIND_ROOT_PATH /usr/${VMX_MINGW_PREFIX})
if(VMX_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VMX_DEPS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
