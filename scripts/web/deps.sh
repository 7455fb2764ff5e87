#!/usr/bin/env bash
# Builds the libraries the browser build links, for wasm with Debian's emscripten, into a prefix outside
# the checkout, and prints that prefix on its last line of output.
#
# The sources are Debian's own source packages of the versions this machine has (apt-get source through a
# private apt directory whose deb-src entries are made from the machine's apt sources), so the browser
# build uses the same library versions as the desktop build. The prefix is named after a hash of those
# versions, the compiler's version, this script and the toolchain file: while none of them changes, it is
# reused as is, without the network.
#
# Environment: JOBS (parallel jobs, default nproc), TALOMIR_WEB_CACHE (where prefixes live, default
# ${XDG_CACHE_HOME:-~/.cache}/talomir-web), EM_CACHE (emscripten's cache, see web/env.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=env.sh
source "$here/env.sh"

jobs=${JOBS:-$(nproc)}
cache_root=${TALOMIR_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talomir-web}
mkdir -p "$cache_root"
# One build at a time in a cache: another checkout's web.sh may be building the same prefix.
exec 9>"$cache_root/.lock"
flock 9

# The libraries built from Debian's source packages, each named by an installed binary package of it: the
# versions built are those of the desktop build. googletest ships its sources and the header-only
# libraries are copied, from the installed packages.
binary_packages=(libsdl2-dev libsdl2-ttf-dev libfreetype-dev libsndfile1-dev libsamplerate0-dev libkissfft-dev
  libmd0 libdeflate-dev)
local_packages=(googletest nlohmann-json3-dev libglm-dev libstb-dev libcli11-dev)

declare -A version
source_packages=()
for bin in "${binary_packages[@]}"; do
  line=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$bin" 2>/dev/null) ||
    { echo "web deps: $bin is not installed (bash scripts/setup.sh installs it)" >&2; exit 1; }
  source_packages+=("${line%% *}")
  version[${line%% *}]=${line#* }
done
key=$( {
  for pkg in "${source_packages[@]}"; do echo "$pkg ${version[$pkg]}"; done
  for pkg in "${local_packages[@]}"; do echo "$pkg $(dpkg-query -W -f='${Version}' "$pkg")"; done
  emcc --version | head -1
  cat "$0" "$here/../../cmake/Web.cmake"
} | sha256sum | cut -c1-16)
prefix=$cache_root/$key
if [[ -f $prefix/.complete ]]; then
  echo "web deps: reusing $prefix" >&2
  echo "$prefix"
  exit 0
fi

# --- The private apt directory, for apt-get source ----------------------------------------------------
apt_dir=$(mktemp -d "${TMPDIR:-/tmp}/talomir-web-apt.XXXXXX")
trap 'rm -rf "$apt_dir"' EXIT
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
# One-line entries: each "deb" line becomes a "deb-src" line.
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $list ]] || continue
  sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$list" >>"$apt_dir/sources.list"
done
# deb822 entries: the stanzas are copied with the type deb-src.
n=0
for sources in /etc/apt/sources.list.d/*.sources; do
  [[ -f $sources ]] || continue
  n=$((n + 1))
  sed -E 's/^Types:.*$/Types: deb-src/I' "$sources" >"$apt_dir/parts/$n.sources"
done
apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1")
echo "web deps: reading the source package lists" >&2
apt-get "${apt_opts[@]}" -qq update >&2 || echo "web deps: some source lists did not load" >&2

work=$cache_root/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
echo "web deps: building into $prefix" >&2
started=$SECONDS

(cd "$work" && for pkg in "${source_packages[@]}"; do
  apt-get "${apt_opts[@]}" -qq source --only-source "$pkg=${version[$pkg]}" >/dev/null 2>"$pkg.fetch.log" ||
    { cat "$pkg.fetch.log" >&2; echo "web deps: no source of $pkg ${version[$pkg]} in the apt sources" >&2; exit 1; }
done)
src() { find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }

flags="-O2 -pthread"
# Every library goes through the project's own toolchain file, which searches the prefix only.
cmake_lib() {  # name source-dir [cmake options...]
  local name=$1 dir=$2 begun=$SECONDS
  shift 2
  cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/Web.cmake" \
    -DTALOMIR_WEB_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include -DCMAKE_INSTALL_BINDIR=bin \
    -DCMAKE_INSTALL_DATADIR=share -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.configure.log" 2>&1 ||
    { tail -40 "$work/$name.configure.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$jobs" >"$work/$name.build.log" 2>&1 ||
    { tail -40 "$work/$name.build.log" >&2; exit 1; }
  cmake --install "$work/build-$name" >"$work/$name.install.log" 2>&1 ||
    { tail -40 "$work/$name.install.log" >&2; exit 1; }
  echo "web deps: $name built in $((SECONDS - begun)) s" >&2
}

cmake_lib freetype "$(src freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# SDL2's configure is most of the time and runs one check at a time: the other libraries build beside it.
(
  cmake_lib sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=ON \
    -DSDL_PTHREADS=ON
  cmake_lib sdl2-ttf "$(src libsdl2-ttf)" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2"
) &
sdl_build=$!
# Should the rest fail, SDL2's build is stopped with it.
trap 'kill "$sdl_build" 2>/dev/null || true; rm -rf "$apt_dir"' EXIT
cmake_lib sndfile "$(src libsndfile)" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
  -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
# Without the best converter: its table is 1.4 MB of the page's download, and the game asks for the
# medium one where the best is missing (platform/AudioFile.cpp).
cmake_lib samplerate "$(src libsamplerate)" -DBUILD_TESTING=OFF -DLIBSAMPLERATE_EXAMPLES=OFF \
  -DLIBSAMPLERATE_ENABLE_SINC_BEST_CONVERTER=OFF
cmake_lib kissfft "$(src kissfft)" -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF \
  -DKISSFFT_TOOLS=OFF -DKISSFFT_OPENMP=OFF -DKISSFFT_PKGCONFIG=ON
cmake_lib googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

# libmd's MD5 (the donation reply's check; OpenSSL has no wasm build): one file, built directly.
md=$(src libmd)
mkdir -p "$work/md-config"
: >"$work/md-config/config.h"  # the configuration header its sources include; MD5 needs nothing of it
emcc $flags -c "$md/src/md5.c" -I"$md/include" -I"$work/md-config" -o "$work/md5.o"
emar rcs "$prefix/lib/libmd.a" "$work/md5.o"
mkdir -p "$prefix/include"
cp "$md/include/md5.h" "$prefix/include/md5.h"

# libdeflate (the PNG writer's compressor): its library is a handful of C files, built directly as its
# Makefile does (the architecture-specific ones compile to nothing for wasm), with a pkg-config file.
deflate=$(src libdeflate)
mkdir -p "$work/deflate" "$prefix/include" "$prefix/lib/pkgconfig"
# shellcheck disable=SC2016  # the inner script's own variables; the file comes last, as $4
printf '%s\n' "$deflate"/lib/*.c "$deflate"/lib/*/*.c |
  xargs -P "$jobs" -n 1 sh -c 'o=${4#"$1"/lib/}; emcc $2 -c "$4" -I"$1" -o "$3/$(echo "$o" | tr / -).o"' - \
    "$deflate" "$flags" "$work/deflate"
emar rcs "$prefix/lib/libdeflate.a" "$work"/deflate/*.o
cp "$deflate/libdeflate.h" "$prefix/include/libdeflate.h"
cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<EOF
prefix=$prefix
Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: ${version[libdeflate]%-*}
Libs: -L\${prefix}/lib -ldeflate
Cflags: -I\${prefix}/include
EOF

# The header-only libraries (and stb, whose implementations Debian builds into libstb) from the
# installed Debian packages.
cp -r /usr/include/nlohmann /usr/include/glm "$prefix/include/"
mkdir -p "$prefix/share/cmake"
cp -r /usr/include/CLI "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json /usr/share/cmake/glm /usr/share/cmake/CLI11 "$prefix/share/cmake/"
cp -r /usr/include/stb "$prefix/include/stb"
cat >"$work/stb.c" <<'EOF'
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>
EOF
emcc $flags -c "$work/stb.c" -I"$prefix/include/stb" -o "$work/stb.o"
emar rcs "$prefix/lib/libstb.a" "$work/stb.o"
mkdir -p "$prefix/lib/pkgconfig"
cat >"$prefix/lib/pkgconfig/stb.pc" <<EOF
prefix=$prefix
Name: stb
Description: single-file image and audio processing libraries for C/C++
Version: 0.0
Libs: -L\${prefix}/lib -lstb
Cflags: -I\${prefix}/include/stb
EOF

wait "$sdl_build" || { echo "web deps: SDL2 or SDL2_ttf failed (logs in $work)" >&2; exit 1; }

for pkg in "${source_packages[@]}"; do echo "$pkg ${version[$pkg]}"; done >"$prefix/versions.txt"
touch "$prefix/.complete"
rm -rf "$work"
echo "web deps: built in $((SECONDS - started)) s" >&2
echo "$prefix"
