#!/usr/bin/env bash
# Builds the static Windows x64 image and codec libraries the framework needs (libpng,
# libjpeg-turbo, FLAC, Ogg, Vorbis) and FFTW (single precision) for the engine's transform from
# Debian 12's own source packages into a sysroot.
# Usage: scripts/mingw-libs.sh [SYSROOT]   (default build-win/sysroot)
#
# The sources come through a private apt configuration (its own deb-src list, lists and
# cache under the work folder); the system's apt setup is never changed. A sysroot built
# for the same versions, compiler and recipe is kept as it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sysroot="$(realpath -m "${1:-$root/build-win/sysroot}")"
work="$sysroot-work"
toolchain="$root/cmake/MinGW-w64-x86_64.cmake"
triple=x86_64-w64-mingw32
jobs="${ZARV_JOBS:-$(($(nproc) < 4 ? $(nproc) : 4))}"

# Source package, the version Debian 12 ships, and the Linux package built from it.
libraries=(
    "libogg 1.3.5-3 libogg-dev"
    "libvorbis 1.3.7-1 libvorbis-dev"
    "flac 1.4.2+ds-2 libflac-dev"
    "libpng1.6 1.6.39-2+deb12u5 libpng-dev"
    "libjpeg-turbo 1:2.1.5-2 libjpeg62-turbo-dev"
    "fftw3 3.3.10-1 libfftw3-dev"
)

key="$(
    printf '%s\n' "${libraries[@]}"
    "$triple-gcc-posix" -dumpfullversion
    cat "$0" "$toolchain"
)"
key="$(sha256sum <<<"$key" | cut -c1-16)"
if [[ -f "$sysroot/.built" && "$(cat "$sysroot/.built")" == "$key" ]]; then
    echo "mingw-libs: sysroot $sysroot is up to date"
    exit 0
fi

rm -rf "$sysroot" "$work"
mkdir -p "$sysroot" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" "$work/src"

# deb-src entries for the Debian 12 archives this machine already installs from.
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
options=""
[[ -f "$keyring" ]] && options="[signed-by=$keyring] "
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' 'Target-Of: deb' |
    awk '$2 ~ /^bookworm/ && $3 == "main"' | sort -u |
    while read -r uri release component; do
        echo "deb-src ${options}$uri $release $component"
    done >"$work/apt/sources.list"
if [[ ! -s "$work/apt/sources.list" ]]; then
    echo "mingw-libs: no Debian 12 archive found in the system's apt sources" >&2
    exit 1
fi

apt_private=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list"
    -o "Dir::Etc::SourceParts=$work/apt/parts"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache=$work/apt/cache"
    -o "APT::Sandbox::User=root"
    -o "Acquire::Languages=none"
    -o "Acquire::Retries=3"
    -o "Acquire::http::Timeout=60"
)
timeout 900 apt-get "${apt_private[@]}" -qq update

# Prints the source folder of one package, fetched at its pinned version or, should the
# archive have moved on, at the version of the Linux package built from it or another
# version the archive offers (the security archive may list sources it does not serve).
fetch() {
    local package="$1" pinned="$2" linux="$3" version
    local candidates=("$pinned" "$(dpkg-query -W -f='${source:Version}' "$linux" 2>/dev/null || true)")
    candidates+=($(apt-cache "${apt_private[@]}" showsrc --only-source "$package" | sed -n 's/^Version: //p'))
    cd "$work/src"
    for version in "${candidates[@]}"; do
        [[ -n "$version" ]] || continue
        if timeout 900 apt-get "${apt_private[@]}" -qq source --only-source "$package=$version" >&2; then
            [[ "$version" == "$pinned" ]] || echo "mingw-libs: $package $pinned cannot be had; using $version" >&2
            local upstream="${version#*:}"
            ls -d "$work/src/$package-${upstream%-*}"
            return 0
        fi
    done
    echo "mingw-libs: no source of $package could be fetched" >&2
    return 1
}

# A fresh clone hits the compiler cache of an earlier one.
export CCACHE_BASEDIR="$root"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

build() {
    local source="$1"
    shift
    local folder="$work/build/$(basename "$source")"
    timeout 900 cmake -S "$source" -B "$folder" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZARV_MINGW_SYSROOT="$sysroot" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" -DCMAKE_INSTALL_LIBDIR="$sysroot/lib" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "${launcher[@]}" "$@" >"$folder.log" 2>&1 ||
        { tail -n 40 "$folder.log"; return 1; }
    timeout 1800 cmake --build "$folder" --target install -j "$jobs" >>"$folder.log" 2>&1 ||
        { tail -n 40 "$folder.log"; return 1; }
}

# FFTW's own configure script, not its CMake files: those compile the whole library with the AVX
# flags, which would leave a processor without AVX unable to run it; configure confines them to
# the vector kernels and picks the kernels at run time. The assembler turns aligned vector moves
# into unaligned ones, because GCC on Windows cannot align the stack slots where it spills
# 32-byte vectors.
build_fftw() {
    local source="$1"
    local folder="$work/build/$(basename "$source")"
    local compiler="$triple-gcc-posix"
    command -v ccache >/dev/null && compiler="ccache $compiler"
    mkdir -p "$folder"
    # Only the library and its header: no tests, tools, documentation or Fortran interface.
    (
        cd "$folder" &&
            timeout 900 "$source/configure" --host="$triple" --prefix="$sysroot" --libdir="$sysroot/lib" \
                --enable-static --disable-shared --enable-float --enable-sse2 --enable-avx --enable-avx2 \
                --disable-threads --disable-openmp --disable-mpi --disable-fortran --disable-doc \
                --with-our-malloc CC="$compiler" CFLAGS="-O2 -Wa,-muse-unaligned-vector-move" || exit 1
        for part in support kernel simd-support dft rdft reodft api; do
            timeout 1800 make -j "$jobs" -C "$part" || exit 1
        done
        timeout 900 make -j "$jobs" libfftw3f.la && make install-libLTLIBRARIES install-pkgconfigDATA &&
            make -C api install
    ) >"$folder.log" 2>&1 || { tail -n 40 "$folder.log"; return 1; }
}

for entry in "${libraries[@]}"; do
    read -r package version linux <<<"$entry"
    source="$(fetch "$package" "$version" "$linux")"
    echo "mingw-libs: building $(basename "$source")"
    mkdir -p "$work/build"
    case "$package" in
    libogg) build "$source" -DINSTALL_DOCS=OFF ;;
    libvorbis) build "$source" ;;
    flac)
        build "$source" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
            -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF
        ;;
    libpng1.6)
        build "$source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -DZLIB_INCLUDE_DIR="/usr/$triple/include" -DZLIB_LIBRARY="/usr/$triple/lib/libz.a"
        ;;
    libjpeg-turbo)
        build "$source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
        # The framework includes jpeglib.h inside its own namespace after Windows' rpcndr.h,
        # whose boolean would otherwise suppress the library's own typedef (the same type, so
        # nothing changes for the library); it also wants the internal header.
        sed -i -e '/#ifndef __RPCNDR_H__/,/#endif/{/#ifndef __RPCNDR_H__/d;/#endif/d}' "$sysroot/include/jconfig.h"
        grep -q '^typedef unsigned char boolean;' "$sysroot/include/jconfig.h"
        cp "$source/jpegint.h" "$sysroot/include/"
        ;;
    fftw3) build_fftw "$source" ;;
    esac
done

echo "$key" >"$sysroot/.built"
echo "mingw-libs: sysroot $sysroot is ready"
