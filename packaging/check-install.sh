#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs is there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
need() {
    if [[ ! -e "$prefix/$1" ]]; then
        echo "missing: $1"
        fail=1
    fi
}
for tool in mountconsole ratetable gearplay catalogtool sitesetup; do
    need "bin/$tool"
    [[ -x "$prefix/bin/$tool" ]] || { echo "not executable: bin/$tool"; fail=1; }
    desktop="share/applications/qira-$tool.desktop"
    need "$desktop"
    grep -qx "Exec=$tool" "$prefix/$desktop" || { echo "wrong Exec in $desktop"; fail=1; }
    grep -qx "Icon=qira-tools" "$prefix/$desktop" || { echo "wrong Icon in $desktop"; fail=1; }
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix/$desktop" || fail=1
    fi
done
need bin/mountsim
need bin/comports
need share/icons/hicolor/32x32/apps/qira-tools.png
exit $fail
