#!/usr/bin/env bash
# Builds libxmp for the browser: Debian's source package of the same version as the
# installed libxmp-dev, fetched through a private apt sources list (the archive's address
# is read from the system's own apt entry, and nothing in the system's apt configuration
# changes), unpacked with Debian's patches and built to WebAssembly with emscripten.
# Everything lives in DEST and is made once: DEST/lib/libxmp.a and DEST/include/xmp.h.
# The unpackers of compressed files and the converters of packed MOD formats are left
# out: the song is a plain S3M, and the site is smaller without them.
set -euo pipefail
dest=$(mkdir -p "$1" && cd "$1" && pwd)
features=(--disable-depackers --disable-prowizard)

version=$(dpkg-query -W -f='${Version}' libxmp-dev 2>/dev/null || true)
if [[ -z "$version" ]]; then
    echo "build-libxmp: libxmp-dev is not installed; its version decides the source" >&2
    exit 1
fi
built="libxmp $version ${features[*]}"
if [[ -f "$dest/lib/libxmp.a" && -f "$dest/include/xmp.h" &&
      "$(cat "$dest/built" 2>/dev/null)" == "$built" ]]; then
    exit 0
fi
rm -f "$dest/built"

# The archive and release of the system's first Debian entry (deb822 or one-line form).
uri= suite=
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
    suite=$(awk '/^Suites:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
elif [[ -f /etc/apt/sources.list ]]; then
    read -r uri suite < <(awk '$1 == "deb" && $2 !~ /^\[/ {print $2, $3; exit}' /etc/apt/sources.list)
fi
if [[ -z "$uri" || -z "$suite" ]]; then
    echo "build-libxmp: no Debian archive found in the system's apt sources" >&2
    exit 1
fi

# The source package, through a private sources list and list folder.
fetch_source() {
    local apt="$dest/apt"
    mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$dest/source"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" \
        >"$apt/sources.list"
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
                   -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives"
                   -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
    echo "build-libxmp: fetching the source of libxmp $version" >&2
    apt-get "${options[@]}" -qq update
    (cd "$dest/source" && apt-get "${options[@]}" -qq source --download-only "libxmp=$version")
}
dsc="$dest/source/libxmp_${version#*:}.dsc"
[[ -f "$dsc" ]] || fetch_source

# apt-get checked the files against the archive's signed index; dpkg-source unpacks them and
# applies Debian's patches.
rm -rf "$dest/tree"
dpkg-source --no-check --no-copy -x "$dsc" "$dest/tree" >/dev/null

echo "build-libxmp: building libxmp to WebAssembly" >&2
export NODE_PATH=/usr/share/nodejs
(
    cd "$dest/tree"
    emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared --enable-static \
        "${features[@]}" >"$dest/configure.log" 2>&1
    emmake make -j "${JOBS:-2}" >"$dest/make.log" 2>&1
)
mkdir -p "$dest/lib" "$dest/include"
cp "$dest/tree/include/xmp.h" "$dest/include/"
cp "$dest/tree/lib/libxmp.a" "$dest/lib/"
echo "$built" >"$dest/built"
echo "build-libxmp: $dest/lib/libxmp.a" >&2
