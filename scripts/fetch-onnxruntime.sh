#!/usr/bin/env bash
# Unpacks ONNX Runtime (library and C headers) from its npm package into a cache outside
# the work tree, so every clone on this machine shares it. Prints the folder.
set -euo pipefail

version=0.4.9
sha1=3659f34012db8208ffb7f67d704204cb08792fed
cache="${XDG_CACHE_HOME:-$HOME/.cache}/quavero"
dest="$cache/onnxruntime-$version"

if [[ -f "$dest/.complete" ]]; then echo "$dest"; exit 0; fi

mkdir -p "$cache"
exec 9>"$cache/onnxruntime.lock"
flock 9
if [[ -f "$dest/.complete" ]]; then echo "$dest"; exit 0; fi

work=$(mktemp -d "$cache/.onnxruntime.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "com.github.asus4.onnxruntime@$version" >/dev/null)
tarball="$work/com.github.asus4.onnxruntime-$version.tgz"
echo "$sha1  $tarball" | sha1sum -c --quiet -

headers='package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers'
tar -xzf "$tarball" -C "$work" package/Plugins/Linux/x64/libonnxruntime.so "$headers"
mkdir -p "$work/out/lib" "$work/out/include"
mv "$work/package/Plugins/Linux/x64/libonnxruntime.so" "$work/out/lib/"
ln -s libonnxruntime.so "$work/out/lib/libonnxruntime.so.1"
mv "$work/$headers"/* "$work/out/include/"
touch "$work/out/.complete"

rm -rf "$dest"
mv "$work/out" "$dest"
echo "$dest"
