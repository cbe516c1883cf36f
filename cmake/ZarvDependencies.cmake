# The framework from Debian's juce-modules-source and the system libraries it was stripped of.

if(NOT COMMAND juce_add_plugin)
    # Debian's package accepts exactly its own version, so none is asked for.
    find_package(JUCE CONFIG REQUIRED)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZARV_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib libpng)
find_package(JPEG REQUIRED)

if(WIN32)
    # The Windows libraries are static archives, so they are linked in dependency order
    # with their private dependencies, and FLAC's headers must not ask for a DLL.
    set_target_properties(PkgConfig::ZARV_CODECS PROPERTIES
        INTERFACE_LINK_LIBRARIES "${ZARV_CODECS_STATIC_LDFLAGS}"
        INTERFACE_LINK_OPTIONS "")
    set_property(TARGET PkgConfig::ZARV_CODECS APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FLAC__NO_DLL)
endif()

# FFTW in single precision serves the transforms (the project's own transform stays as the
# reference); on Windows it is the static library built by scripts/mingw-libs.sh.
pkg_check_modules(ZARV_FFTW REQUIRED IMPORTED_TARGET fftw3f)
if(WIN32)
    set_target_properties(PkgConfig::ZARV_FFTW PROPERTIES
        INTERFACE_LINK_LIBRARIES "${ZARV_FFTW_STATIC_LDFLAGS}"
        INTERFACE_LINK_OPTIONS "")
endif()
