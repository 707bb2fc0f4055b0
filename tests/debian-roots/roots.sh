# Fresh Debian roots for the release tests; sourced by the scripts beside it.
#
# A root is a minimal Debian (debootstrap --variant=minbase) made from the mirror this machine's
# apt uses. The first root of a release is kept as a tarball under ~/.cache/quintarelo, and the
# packages its tests download are kept beside it, so a second run downloads little. Every root is
# unpacked afresh and removed afterwards. Mounts are made in a mount namespace of the test's own
# (see in_own_mount_namespace), so they go when the test ends, however it ends.

roots_cache="${XDG_CACHE_HOME:-$HOME/.cache}/quintarelo/debian-roots"
roots_project=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs this script again in a private mount namespace, unless it already is in one.
in_own_mount_namespace() {
    [[ $(id -u) -eq 0 ]] || fail "the Debian-root tests need root (debootstrap, chroot and mounts); run them as root"
    command -v debootstrap >/dev/null || fail "debootstrap is not installed (scripts/install-packages.sh --tests installs it)"

    if [[ -z ${QUINTARELO_IN_MOUNT_NAMESPACE:-} ]]; then
        QUINTARELO_IN_MOUNT_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
    fi
}

# start_root SUITE NAME: the test's fresh root of SUITE, ready for apt, in $dir
# (build/debian-roots/SUITE-NAME), removed when the test ends, however it ends; $started is when
# the test began, for finish_root.
start_root() {
    started=$SECONDS
    dir="$roots_project/build/debian-roots/$1-$2"
    trap 'remove_root "$dir"' EXIT
    make_root "$1" "$dir"
}

# finish_root WHAT: the test's last line, with how long it took.
finish_root() {
    echo "PASS: $1 ($((SECONDS - started)) s)"
}

# make_root SUITE DIR: a fresh minimal root of SUITE (bookworm, trixie) in DIR, ready for apt.
make_root() {
    local suite=$1 dir=$2
    local tarball="$roots_cache/$suite-minbase.tar"
    local archives="$roots_cache/$suite-archives"

    mkdir -p "$roots_cache" "$archives"
    rm -rf --one-file-system "$dir"
    mkdir -p "$dir"

    if [[ ! -f $tarball ]]; then
        local mirror log="$dir.debootstrap.log"
        mirror=$("$roots_project/scripts/debian-mirror.sh") || fail "cannot tell which Debian mirror to make the $suite root from"
        echo "Making a minimal $suite root from $mirror (cached in $tarball afterwards)"

        if ! debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$log" 2>&1; then
            tail -n 20 "$log" >&2
            fail "debootstrap could not make a $suite root from $mirror: is the package archive reachable? (whole log: $log)"
        fi

        rm -f "$log"
        tar -C "$dir" -cf "$tarball.partial" . && mv "$tarball.partial" "$tarball"
    else
        tar -C "$dir" -xf "$tarball"
    fi

    cp /etc/resolv.conf "$dir/etc/resolv.conf"
    mount -t proc proc "$dir/proc"
    mount --bind /dev "$dir/dev"
    mount --bind "$archives" "$dir/var/cache/apt/archives"

    in_root "$dir" "apt-get update -qq" ||
        fail "apt-get update failed in the $suite root: is the package archive reachable?"
}

# in_root DIR COMMAND: runs the shell command in the root, as root, with a clean environment.
in_root() {
    chroot "$1" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive /bin/bash -c "$2"
}

# install_in_root DIR PACKAGE...: apt-get install, without recommends; a path installs a .deb file.
install_in_root() {
    local dir=$1
    shift
    in_root "$dir" "cd /tmp && apt-get install -y -qq --no-install-recommends $* >/tmp/apt-install.log 2>&1" || {
        tail -n 30 "$dir/tmp/apt-install.log" >&2
        fail "apt-get install $* failed in $dir"
    }
}

# scan_in_root DIR BUNDLE: the Ardour scan test, run in the root on a bundle there, against the
# newest Ardour installed in it.
scan_in_root() {
    cp "$roots_project/tests/host/ardour_scan_test.sh" "$1/tmp/"
    in_root "$1" "bash /tmp/ardour_scan_test.sh $2"
}

# render_lv2_in_root DIR LV2_FOLDER GROOVE_CHECK: the Ardour LV2 test's render (tests/lv2/ardour/),
# run in the root by the newest Ardour there on the LV2 bundle it finds in LV2_FOLDER, a folder in
# the root, which is all its LV2_PATH holds; the groove check writes the groove and compares the
# export with the engine model outside the root.
render_lv2_in_root() {
    local dir=$1 folder=$2 check=$3 work=$1/tmp/ardour-lv2
    rm -rf "$work"
    cp -r "$roots_project/tests/lv2/ardour" "$work"
    "$check" write "$work/groove.txt"

    in_root "$dir" "cd /tmp/ardour-lv2 && bash render_groove.sh $folder groove.txt groove.wav" >"$work/render.log" 2>&1 || {
        cat "$work/render.log" >&2
        fail "Ardour's LV2 host did not render the groove through the bundle in $folder"
    }
    cat "$work/render.log"

    "$check" compare "$work/groove.wav" "$work/render.log" ||
        fail "Ardour's export through the bundle in $folder is not the engine model's"
}

# remove_root DIR: unmounts and deletes the root.
remove_root() {
    local dir=$1 mount_point
    for mount_point in var/cache/apt/archives dev proc; do
        mountpoint -q "$dir/$mount_point" && umount "$dir/$mount_point"
    done
    if findmnt -rn -o TARGET | grep -qF "$dir/"; then
        fail "something is still mounted under $dir; not removing it"
    fi
    rm -rf --one-file-system "$dir"
}

# check_module_in_root DIR RENDER_CHECKER: the system's Python 3 in the root imports quintarelo and
# renders a groove bit for bit as the root's quintarelo-render does with --bits 32 (the first on
# the PATH of a login shell, ~/.local/bin before /usr/bin), whose file the render checker then
# finds bit for bit the engine model's.
check_module_in_root() {
    local dir=$1 checker=$2
    "$checker" write-groove "$dir/tmp/module-groove.mid"
    cp "$roots_project/tests/debian-roots/module_render_check.py" "$dir/tmp/"
    in_root "$dir" "cd /tmp && PATH=/root/.local/bin:\$PATH quintarelo-render --quiet --bits 32 module-groove.mid module-groove.wav" ||
        fail "quintarelo-render failed in $dir"
    "$checker" compare "$dir/tmp/module-groove.wav" || fail "the renderer's groove in $dir is not the engine model's"
    in_root "$dir" "cd /tmp && /usr/bin/python3 module_render_check.py module-groove.mid module-groove.wav" ||
        fail "the system's Python 3 in $dir did not render the groove through quintarelo as the renderer does"
}
