#!/usr/bin/env bash
# tools/package.sh deb|zip: the distributable files, in dist/.
#   deb  a Debian package of the Linux build: gravewick in /usr/bin, the example programs
#        in /usr/libexec/gravewick (built in build-package)
#   zip  a zip of the Windows executables: gravewick.exe and every example's .exe (the
#        cross build in build-windows, see tools/build_windows.sh)
source "$(dirname "${BASH_SOURCE[0]}")/build_windows.sh"

kind="${1:-}"
mkdir -p "$GRAVEWICK_ROOT/dist"
case "$kind" in
    deb)
        ensure_packages "${RUNTIME_PACKAGES[@]}"
        build_tree build-package -DGRAVEWICK_BUILD_TESTS=OFF -DGRAVEWICK_BUILD_BENCHMARKS=OFF
        (cd "$GRAVEWICK_ROOT/build-package" && cpack -G DEB -B "$GRAVEWICK_ROOT/dist")
        ;;
    zip)
        build_windows build-windows
        (cd "$GRAVEWICK_ROOT/build-windows" && cpack -G ZIP -B "$GRAVEWICK_ROOT/dist")
        ;;
    *)
        echo "usage: tools/package.sh deb|zip" >&2
        exit 2
        ;;
esac
rm -rf "$GRAVEWICK_ROOT/dist/_CPack_Packages"
ls -l "$GRAVEWICK_ROOT/dist"
