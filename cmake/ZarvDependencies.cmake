# The framework from Debian's juce-modules-source and the system libraries it was stripped of.

if(NOT COMMAND juce_add_plugin)
    # Debian's package accepts exactly its own version, so none is asked for.
    find_package(JUCE CONFIG REQUIRED)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZARV_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib libpng)
find_package(JPEG REQUIRED)
