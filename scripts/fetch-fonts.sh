#!/usr/bin/env bash
# Fetches the fonts that Debian does not package into a cache outside the repository, checked
# against a pinned digest; the build copies them into Resources/fonts. Quiet when cached.
set -euo pipefail

cache="${PELMORA_FONT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pelmora/fonts}"
oxanium="$cache/Oxanium-Medium.ttf"
oxanium_sha256=6081824533aa76996ffa0c4a065e0deaf7c3c4422d891eb9aaea6ab1d4fb7ab2
package=@expo-google-fonts/oxanium@0.4.2

if [ -f "$oxanium" ] && echo "$oxanium_sha256  $oxanium" | sha256sum -c --status; then
  exit 0
fi

echo "== fetching $package"
mkdir -p "$cache"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack --silent "$package" >/dev/null)
tar -xzf "$tmp"/expo-google-fonts-oxanium-0.4.2.tgz -C "$tmp" \
  package/500Medium/Oxanium_500Medium.ttf package/LICENSE_FONT
if ! echo "$oxanium_sha256  $tmp/package/500Medium/Oxanium_500Medium.ttf" | sha256sum -c --status; then
  echo "!! $package: Oxanium_500Medium.ttf does not have the expected digest" >&2
  exit 1
fi
cp "$tmp"/package/500Medium/Oxanium_500Medium.ttf "$oxanium"
cp "$tmp"/package/LICENSE_FONT "$cache/OFL-Oxanium.txt"
