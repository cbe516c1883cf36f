# Cross build for Windows x64 with Debian's MinGW-w64 (POSIX threads), linked fully statically.
#
# ZARV_MINGW_SYSROOT names the folder that holds the static image and codec libraries built
# by scripts/mingw-libs.sh; Debian's MinGW zlib comes from the compiler's own root.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARV_MINGW_TRIPLE}-windres)

if(NOT ZARV_MINGW_SYSROOT AND DEFINED ENV{ZARV_MINGW_SYSROOT})
    set(ZARV_MINGW_SYSROOT "$ENV{ZARV_MINGW_SYSROOT}")
endif()
# try_compile projects get the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZARV_MINGW_SYSROOT)

set(CMAKE_FIND_ROOT_PATH ${ZARV_MINGW_SYSROOT} /usr/${ZARV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package is a host package (its helper juceaide runs on Linux).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The cross compiler sets no library architecture, so the framework's package is not found
# under /usr/lib/<arch>/cmake on its own.
if(NOT JUCE_DIR)
    file(GLOB ZARV_JUCE_CONFIGS /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake /usr/lib/cmake/JUCE-*/JUCEConfig.cmake)
    if(ZARV_JUCE_CONFIGS)
        list(GET ZARV_JUCE_CONFIGS 0 ZARV_JUCE_CONFIG)
        get_filename_component(ZARV_JUCE_CONFIG_DIR "${ZARV_JUCE_CONFIG}" DIRECTORY)
        set(JUCE_DIR "${ZARV_JUCE_CONFIG_DIR}" CACHE PATH "The framework's CMake package")
    endif()
endif()

# pkg-config answers for the Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "${ZARV_MINGW_SYSROOT}/lib/pkgconfig:/usr/${ZARV_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The framework's larger sources exceed the default COFF section count.
set(CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

# The program and the plug-in may depend on Windows system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
