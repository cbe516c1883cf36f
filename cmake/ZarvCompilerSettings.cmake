# Compiler, build type and cache settings shared by every target.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# A fresh clone should hit the cache of an earlier one: paths are made relative to the
# checkout and the framework's __DATE__/__TIME__ uses do not spoil the hash.
find_program(ZARV_CCACHE ccache)
if(ZARV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${ZARV_ROOT} CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
        ${ZARV_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# The project's own code gives the same results on every machine: no -ffast-math and no
# -march=native anywhere, and the vector paths chosen at run time do the same arithmetic on each
# element (the reverb's eight-sample form alone differs, in float rounding). FFTW picks its kernels
# for the processor, so its transforms may differ between machines in float rounding.
add_library(zarv_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(zarv_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
endif()

# The known faults outside the project's code that UndefinedBehaviourSanitizer lets pass; the test
# and fuzz programs of sanitized builds name it in their runtime defaults (tests/support/SanitizerOptions.cpp).
set(ZARV_UBSAN_SUPPRESSIONS "${ZARV_ROOT}/cmake/ubsan.supp")

option(ZARV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviourSanitizer" OFF)
if(ZARV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(ZARV_UBSAN_SUPPRESSIONS="${ZARV_UBSAN_SUPPRESSIONS}")
endif()

# The threaded tests under ThreadSanitizer (scripts/tsan.sh); it cannot share a build with the one above.
option(ZARV_TSAN "Build with ThreadSanitizer" OFF)
if(ZARV_TSAN)
    if(ZARV_SANITIZE)
        message(FATAL_ERROR "ZARV_TSAN and ZARV_SANITIZE need separate builds")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
