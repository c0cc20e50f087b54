#!/usr/bin/env bash
# Brings a Debian 12 machine to the state the build needs: Debian packages (installed only when
# missing), Xerces-C and GoogleTest cross-built for both Windows targets into a cache outside the
# work tree. Idempotent and quiet when everything is in place.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${STV_CACHE:-${HOME:-/root}/.cache/stavio}
mkdir -p "$cache"
log="$cache/setup.log"

say() { printf 'setup: %s\n' "$*"; }
run_logged() {   # run quietly, show the log tail when it fails
  if ! "$@" >>"$log" 2>&1; then
    say "failed: $*"; tail -n 40 "$log" >&2; exit 1
  fi
}

# --- Debian packages -------------------------------------------------------------------------
packages=(cmake ninja-build googletest dpkg-dev
          g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
          wine64 fonts-wine xvfb xauth imagemagick libxml2-utils python3-mido ghostscript)
for list in "$repo"/tools/*/packages.txt; do
  [ -f "$list" ] || continue
  while read -r p _; do
    case "$p" in ''|'#'*) ;; *) packages+=("$p") ;; esac
  done <"$list"
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  run_logged "${sudo_cmd[@]}" apt-get update -qq
  run_logged env DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- Xerces-C from Debian's source package, static, one build per target ---------------------
xerces_ver=3.2.4
xerces_root="$cache/xerces-c-$xerces_ver"
need_xerces=()
for arch in x86_64 i686; do
  [ -f "$xerces_root/$arch/.complete" ] || need_xerces+=("$arch")
done
if [ ${#need_xerces[@]} -gt 0 ]; then
  src="$xerces_root/src"
  if [ ! -f "$src/.complete" ]; then
    say "fetching the xerces-c source package"
    if [ -z "$(apt-cache showsrc xerces-c 2>/dev/null)" ]; then
      srclist=/etc/apt/sources.list.d/stavio-deb-src.sources
      sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
      printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        | "${sudo_cmd[@]}" tee "$srclist" >/dev/null
      run_logged "${sudo_cmd[@]}" apt-get update -qq
    fi
    rm -rf "$src" && mkdir -p "$src"
    (cd "$src" && run_logged apt-get source -qq xerces-c)
    dir=$(find "$src" -maxdepth 1 -type d -name "xerces-c-$xerces_ver*" | head -n1)
    [ -n "$dir" ] || { say "xerces-c $xerces_ver source not found"; exit 1; }
    sed -i -e 's|^add_subdirectory(doc)|#&|' -e 's|^add_subdirectory(tests)|#&|' \
           -e 's|^add_subdirectory(samples)|#&|' "$dir/CMakeLists.txt"
    ln -sfn "$dir" "$src/tree"
    touch "$src/.complete"
  fi
  build_xerces() {
    local arch=$1
    rm -rf "$xerces_root/build-$arch" "$xerces_root/$arch"
    cmake -G Ninja -S "$src/tree" -B "$xerces_root/build-$arch" \
      -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-$arch.cmake" -DCMAKE_CROSSCOMPILING_EMULATOR= \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$xerces_root/$arch" -DBUILD_SHARED_LIBS=OFF \
      -Dtranscoder=windows -Dnetwork=OFF -Dmessage-loader=inmemory \
      -Dmutex-manager=windows -Dfile-manager=windows -Dxmlch-type=wchar_t &&
    cmake --build "$xerces_root/build-$arch" --target xerces-c &&
    cmake --install "$xerces_root/build-$arch" &&
    rm -rf "$xerces_root/build-$arch" && touch "$xerces_root/$arch/.complete"
  }
  say "building xerces-c $xerces_ver for ${need_xerces[*]} (about two minutes)"
  pids=()
  for arch in "${need_xerces[@]}"; do
    build_xerces "$arch" >"$xerces_root/build-$arch.log" 2>&1 & pids+=($!)
  done
  rc=0
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      rc=1; say "xerces-c build for ${need_xerces[$i]} failed"; tail -n 30 "$xerces_root/build-${need_xerces[$i]}.log" >&2
    fi
  done
  [ $rc -eq 0 ] || exit 1
fi

# --- GoogleTest from Debian's source, one build per target --------------------------------------
gtest_ver=$(dpkg-query -W -f='${Version}' googletest | sed 's/-.*//')
gtest_root="$cache/googletest-$gtest_ver"
for arch in x86_64 i686; do
  [ -f "$gtest_root/$arch/.complete" ] && continue
  say "building googletest $gtest_ver for $arch"
  rm -rf "$gtest_root/build-$arch" "$gtest_root/$arch"
  run_logged cmake -G Ninja -S /usr/src/googletest -B "$gtest_root/build-$arch" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-$arch.cmake" -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_root/$arch" -DBUILD_GMOCK=ON
  run_logged cmake --build "$gtest_root/build-$arch"
  run_logged cmake --install "$gtest_root/build-$arch"
  rm -rf "$gtest_root/build-$arch"
  touch "$gtest_root/$arch/.complete"
done
