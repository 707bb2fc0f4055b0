#!/usr/bin/env bash
# Makes a private copy of Debian 12's JUCE 7.0.5 in build/juce-7.0.5, for systems whose own JUCE is
# another version, and prints the folder of its CMake package (for -DJUCE_DIR=).
#
# The packages come from the bookworm suite of the Debian mirror this system's apt already uses,
# through an apt configuration of their own: apt checks the archive's signature and every
# package's hash, and the system's sources, lists and packages stay as they are. Nothing is
# installed: the packages are unpacked into the build folder, and their CMake files are pointed
# at that copy.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
copy="$root/build/juce-7.0.5"
wanted_version=7.0.5
packages=(juce-modules-source juce-modules-source-data)
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

fail() {
    echo "fetch-juce: $*" >&2
    exit 1
}

config_dir="$copy/usr/lib/x86_64-linux-gnu/cmake/JUCE-$wanted_version"

if [[ -f $copy/complete ]]; then
    echo "$config_dir"
    exit 0
fi

command -v apt-get >/dev/null || fail "apt-get not found: this works on Debian and its derivatives only"
[[ -f $keyring ]] || fail "$keyring is missing (package debian-archive-keyring), so the packages' signatures cannot be checked"

mirror=$("$root/scripts/debian-mirror.sh") || fail "cannot tell where to download from"

scratch="$copy.partial"
rm -rf "$copy" "$scratch"
mkdir -p "$scratch/etc/parts" "$scratch/lists/partial" "$scratch/cache/archives/partial" "$scratch/debs"
echo "deb [signed-by=$keyring] $mirror bookworm main" >"$scratch/etc/sources.list"
: >"$scratch/etc/empty-status"

apt_options=(
    -o "Dir::Etc::SourceList=$scratch/etc/sources.list"
    -o "Dir::Etc::SourceParts=$scratch/etc/parts"
    -o "Dir::Etc::Preferences=/dev/null"
    -o "Dir::Etc::PreferencesParts=$scratch/etc/parts"
    -o "Dir::State::Lists=$scratch/lists"
    -o "Dir::State::Status=$scratch/etc/empty-status"
    -o "Dir::Cache=$scratch/cache"
    -o "APT::Architecture=amd64"
    -o "APT::Sandbox::User=$(id -un)"
    -o "Debug::NoLocking=1"
)

echo "Fetching Debian 12's JUCE $wanted_version packages from $mirror" >&2
apt-get "${apt_options[@]}" -qq update >&2 ||
    fail "could not read the bookworm suite from $mirror (is the package archive reachable?)"

(cd "$scratch/debs" && apt-get "${apt_options[@]}" -qq download "${packages[@]}" >&2) ||
    fail "could not download ${packages[*]} from $mirror"

for deb in "$scratch"/debs/*.deb; do
    version=$(dpkg-deb -f "$deb" Version)
    [[ $version == "$wanted_version"+* ]] || fail "$(basename "$deb") is version $version, not JUCE $wanted_version"
    dpkg-deb -x "$deb" "$scratch/unpacked"
done

# The package's CMake files name JUCE's files by their installed paths.
unpacked_config="$scratch/unpacked/usr/lib/x86_64-linux-gnu/cmake/JUCE-$wanted_version"
[[ -f $unpacked_config/JUCEConfig.cmake ]] || fail "the packages hold no CMake package JUCE-$wanted_version"
sed -i -e "s#\"/usr/lib/x86_64-linux-gnu/#\"$copy/usr/lib/x86_64-linux-gnu/#g" \
       -e "s#\"/usr/share/juce/#\"$copy/usr/share/juce/#g" \
       -e "s#set(PACKAGE_PREFIX_DIR \"/usr\")#set(PACKAGE_PREFIX_DIR \"$copy/usr\")#" \
       "$unpacked_config"/*.cmake

mv "$scratch/unpacked" "$copy"
rm -rf "$scratch"
touch "$copy/complete"
echo "$config_dir"
