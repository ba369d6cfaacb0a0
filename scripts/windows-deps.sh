#!/usr/bin/env bash
# Cross-builds the Windows program's dependencies from Debian's own source packages, static,
# for x86_64-w64-mingw32, into a prefix cached under /var/cache/quorvel-mingw/.
#
# The sources come through a private deb-src list for bookworm main, signed by the Debian
# archive keyring; the system's apt setup stays untouched. The prefix is keyed by the source
# versions, the toolchain versions and this script, so a second run on the same machine
# reuses it. Prints the prefix's path on stdout (everything else goes to stderr).
#
# Environment: QUORVEL_DEPS_JOBS (parallel jobs, default: the number of cores),
#              QUORVEL_MINGW_CACHE (cache folder, default /var/cache/quorvel-mingw).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
toolchain_file=$here/windows/mingw-w64-x86_64.cmake
cache=${QUORVEL_MINGW_CACHE:-/var/cache/quorvel-mingw}
jobs=${QUORVEL_DEPS_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
sources=(wxwidgets3.2 portaudio19 libpng1.6 fftw3 googletest benchmark libogg flac libvorbis opus libsndfile cli11)

log() { echo "windows-deps: $*" >&2; }

# --- the private apt setup: deb-src for bookworm main only --------------------------------
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$cache/src"
cat > "$apt_dir/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
log "reading the source index"
apt-get -qq "${apt_opts[@]}" update >&2

# The .dsc names carry the source versions that key the cache.
dsc_names=()
for pkg in "${sources[@]}"; do
  dsc=$(apt-get -qq "${apt_opts[@]}" source --print-uris "$pkg" | awk '$2 ~ /\.dsc$/ {print $2}')
  [ -n "$dsc" ] || { log "no source package $pkg in bookworm main"; exit 1; }
  dsc_names+=("$dsc")
done
toolchain_versions=$(dpkg-query -W -f '${Package} ${Version}\n' \
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
  binutils-mingw-w64-x86-64 libz-mingw-w64-dev cmake)
key=$( { printf '%s\n' "${dsc_names[@]}"; echo "$toolchain_versions";
         sha256sum "$0" "$toolchain_file" | cut -d' ' -f1; } | sha256sum | cut -c1-16)
prefix=$cache/prefix-$key
stamp=$prefix/.complete

exec 9>"$cache/lock-$key"
flock 9
if [ -e "$stamp" ]; then
  log "cached: $prefix"
  echo "$prefix"
  exit 0
fi

log "building into $prefix with $jobs jobs"
started=$(date +%s)
rm -rf "$prefix"
work=$cache/build-$key
rm -rf "$work"
mkdir -p "$work/logs" "$prefix"
trap 'rm -rf "$work"' EXIT

# apt downloads as its own user; the folder is its.
download=$cache/src
chown _apt:root "$download" 2>/dev/null || true
(cd "$download" && apt-get -qq "${apt_opts[@]}" source --download-only "${sources[@]}" >&2)
for dsc in "${dsc_names[@]}"; do
  (cd "$work" && dpkg-source -x "$download/$dsc" >/dev/null 2>"$work/logs/extract-${dsc%.dsc}.log") \
    || { log "could not unpack $dsc"; cat "$work/logs/extract-${dsc%.dsc}.log" >&2; exit 1; }
done
srcdir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-gcc-ar-posix RANLIB=$host-gcc-ranlib-posix
export WINDRES=$host-windres RC=$host-windres STRIP=$host-strip
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig PKG_CONFIG_PATH=
export CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" CFLAGS="-O2" CXXFLAGS="-O2"
autotools=(--host=$host --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" --prefix="$prefix"
           --disable-shared --enable-static)
cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DQUORVEL_MINGW_PREFIX="$prefix"
             -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

# Runs one package's build in a subshell, with its output in a log; shows the log's end when
# it fails. (The subshell runs as a job, so that errexit holds inside it.)
step() {
  local name=$1; shift
  local t0 rc=0; t0=$(date +%s)
  ( "$@" ) >"$work/logs/$name.log" 2>&1 &
  wait $! || rc=$?
  if [ "$rc" != 0 ]; then
    log "$name failed; the end of its log:"
    tail -n 60 "$work/logs/$name.log" >&2
    return 1
  fi
  log "$name done in $(( $(date +%s) - t0 )) s"
}

build_libpng() {
  cd "$(srcdir libpng1.6)"
  ./configure "${autotools[@]}"
  make -j"$jobs" install
}

build_wx() {
  local src; src=$(srcdir wxwidgets3.2)
  mkdir -p "$work/wx-build" && cd "$work/wx-build"
  # Debian's tarball has no bundled zlib, libpng, libjpeg, libtiff or expat: zlib and libpng
  # come from the toolchain and the prefix; the rest goes with the parts the program does
  # not use.
  "$src/configure" --host=$host --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" \
    --prefix="$prefix" --disable-shared --with-msw --enable-unicode \
    --with-zlib=sys --with-libpng=sys --without-libjpeg --without-libtiff --without-expat \
    --without-liblzma --without-libcurl --without-opengl --without-regex \
    --disable-xrc --disable-html --disable-htmlhelp --disable-webview \
    --disable-aui --disable-stc --disable-richtext --disable-propgrid --disable-ribbon \
    --disable-mediactrl --disable-sockets --disable-ipc --disable-url --disable-protocol \
    --disable-fs_inet --disable-webrequest --disable-secretstore --disable-svg \
    --enable-uiactionsim --disable-tests
  make -j"$jobs"
  make install
}

build_portaudio() {
  cd "$(srcdir portaudio19)"
  # WASAPI: MinGW-w64 has the headers the MSVC branch includes (in lower case, and the
  # device keys in their own header); the stale bundled copies stay out of the path.
  sed -i -e 's/^#if defined(_MSC_VER) && (_MSC_VER >= 1400)$/#if (defined(_MSC_VER) \&\& (_MSC_VER >= 1400)) || defined(__MINGW64_VERSION_MAJOR)/' \
    -e 's/#include <Avrt.h>/#include <avrt.h>/' \
    -e 's/#include <Audioclient.h>/#include <audioclient.h>/' \
    -e 's/#include <functiondiscoverykeys.h>/#include <functiondiscoverykeys_devpkey.h>/' \
    src/hostapi/wasapi/pa_win_wasapi.c
  grep -q '__MINGW64_VERSION_MAJOR' src/hostapi/wasapi/pa_win_wasapi.c
  rm -rf src/hostapi/wasapi/mingw-include
  local files=(src/common/pa_{allocation,converters,cpuload,debugprint,dither,front,process,ringbuffer,stream,trace}.c
               src/os/win/pa_win_{hostapis,util,coinitialize,waveformat}.c
               src/hostapi/wmme/pa_win_wmme.c
               src/hostapi/dsound/pa_win_ds.c src/hostapi/dsound/pa_win_ds_dynlink.c
               src/hostapi/wasapi/pa_win_wasapi.c)
  mkdir -p obj
  local f pids=()
  for f in "${files[@]}"; do
    $CC -O2 -Iinclude -Isrc/common -Isrc/os/win -DPA_USE_WMME=1 -DPA_USE_DS=1 -DPA_USE_WASAPI=1 \
      -DPA_USE_ASIO=0 -DPA_USE_WDMKS=0 -c "$f" -o "obj/$(basename "$f" .c).o" &
    pids+=($!)
  done
  for f in "${pids[@]}"; do wait "$f"; done
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  rm -f "$prefix/lib/libportaudio.a"
  $AR rcs "$prefix/lib/libportaudio.a" obj/*.o
  cp include/portaudio.h include/pa_win_wasapi.h include/pa_win_ds.h include/pa_win_wmme.h \
     include/pa_win_waveformat.h "$prefix/include/"
  cat > "$prefix/lib/pkgconfig/portaudio-2.0.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: PortAudio
Description: Portable audio I/O (MME, DirectSound, WASAPI)
Version: 19
Libs: -L\${libdir} -lportaudio -lwinmm -lole32 -luuid -lsetupapi
Cflags: -I\${includedir}
EOF
}

build_fftw() {
  cd "$(srcdir fftw3)"
  ./configure "${autotools[@]}" --disable-fortran --enable-sse2 --with-our-malloc
  make -j"$jobs" install
}

build_cmake_package() {
  local dir=$1; shift
  cmake -S "$(srcdir "$dir")" -B "$work/$dir-build" "${cmake_cross[@]}" "$@"
  cmake --build "$work/$dir-build" -j "$jobs"
  cmake --install "$work/$dir-build"
}

# Opus's CMake files in Debian's tarball lack one of their parts; its configure is whole.
# Its configure adds _FORTIFY_SOURCE, whose checked copies MinGW keeps in libssp: it is
# set off beforehand, as in the other libraries.
build_opus() {
  cd "$(srcdir opus)"
  CFLAGS="$CFLAGS -D_FORTIFY_SOURCE=0" ./configure "${autotools[@]}" --disable-doc \
    --disable-extra-programs --disable-stack-protector
  make -j"$jobs" install
}

# libsndfile takes FLAC, Vorbis and Opus together or none of them. FLAC's headers import
# from a DLL unless told that the library is static.
build_libsndfile() {
  export CFLAGS="$CFLAGS -DFLAC__NO_DLL"
  build_cmake_package libsndfile -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
    -DINSTALL_MANPAGES=OFF
  grep -q '^#define HAVE_EXTERNAL_XIPH_LIBS 1' "$work/libsndfile-build/src/config.h"
}

step libpng build_libpng
# wxWidgets is the long one; the rest builds beside it.
( step wxwidgets build_wx ) &
wx_pid=$!
others_ok=1
step portaudio build_portaudio || others_ok=0
step fftw build_fftw || others_ok=0
step googletest build_cmake_package googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON || others_ok=0
# Without git metadata the library's version comes from the source folder's name.
benchmark_version=$(basename "$(srcdir benchmark)"); benchmark_version=${benchmark_version#benchmark-}
step benchmark build_cmake_package benchmark -DGIT_VERSION="$benchmark_version" -DBENCHMARK_ENABLE_TESTING=OFF \
  -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF \
  || others_ok=0
# The program writes WAV, RF64 and FLAC: libsndfile with the Xiph codecs, all static.
step libogg build_cmake_package libogg -DINSTALL_DOCS=OFF || others_ok=0
step flac build_cmake_package flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON \
  -DWITH_FORTIFY_SOURCE=OFF -DWITH_STACK_PROTECTOR=OFF || others_ok=0
step libvorbis build_cmake_package libvorbis || others_ok=0
step opus build_opus || others_ok=0
step libsndfile build_libsndfile || others_ok=0
step cli11 build_cmake_package cli11 -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF \
  -DCLI11_BUILD_DOCS=OFF -DCLI11_PRECOMPILED=OFF || others_ok=0
wx_ok=1
wait "$wx_pid" || wx_ok=0
[ "$others_ok" = 1 ] && [ "$wx_ok" = 1 ] || { log "the dependency build failed"; exit 1; }

{ printf '%s\n' "${dsc_names[@]}"; echo "$toolchain_versions"; } > "$prefix/SOURCES"
touch "$stamp"
log "all dependencies built in $(( $(date +%s) - started )) s"
echo "$prefix"
