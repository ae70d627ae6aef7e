#!/usr/bin/env bash
# Checks what a user installs, from the outside:
#   check-package.sh install BUILD   `cmake --install --strip` into a temporary prefix
#   check-package.sh deb BUILD       the Debian package cpack builds; lintian must report no
#                                    error and no warning
# The package must hold in bin every program the build tree lists in programs.txt, each with its
# manual page, which names the window programs (tools.txt) in its SEE ALSO.
set -euo pipefail
mode=$1
build=$2
mapfile -t programs <"$build/programs.txt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() {
    echo "$*"
    fail=1
}

case $mode in
install)
    root=$work/prefix
    # The default component, as cpack installs it, so that the list of installed files goes to
    # install_manifest_Unspecified.txt and not over a root install's install_manifest.txt.
    cmake --install "$build" --prefix "$root" --strip --component Unspecified >/dev/null
    ;;
deb)
    if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log"
        exit 1
    fi
    debs=("$work"/out/*.deb)
    deb=${debs[0]}
    dpkg-deb -x "$deb" "$work/root"
    root=$work/root/usr
    ;;
*)
    echo "usage: $0 install|deb BUILD" >&2
    exit 2
    ;;
esac

for program in "${programs[@]}"; do
    if [[ ! -x "$root/bin/$program" ]]; then
        problem "missing or not executable: bin/$program"
        continue
    fi
    [[ -f "$root/share/man/man1/$program.1.gz" ]] || problem "no manual page for $program"
    binary=$root/bin/$program
    [[ $(file -L "$binary") != *"not stripped"* ]] || problem "not stripped: bin/$program"
    # The distribution's hardening: position-independent, relocations read-only and bound at
    # start, stack protector, fortified functions.
    header=$(readelf -hlW "$binary")
    dynamic=$(readelf -d "$binary")
    symbols=$(readelf --dyn-syms -W "$binary")
    [[ $header == *"Type:"*"DYN"* ]] || problem "not position-independent: $program"
    [[ $header == *GNU_RELRO* ]] || problem "no read-only relocations: $program"
    [[ $dynamic =~ BIND_NOW|FLAGS_1.*NOW ]] || problem "not bound at start: $program"
    [[ $symbols == *__stack_chk_fail* ]] || problem "no stack protector: $program"
    [[ $symbols =~ __[a-z_]+_chk ]] || problem "no fortified functions: $program"
done
# Every manual page's SEE ALSO names each window program but its own (tools.txt), so a page
# written without the list's placeholder shows here.
mapfile -t windows <"$build/tools.txt"
for program in "${programs[@]}"; do
    page=$root/share/man/man1/$program.1.gz
    [[ -f "$page" ]] || continue
    see_also=$(gzip -dc "$page" | sed -n '/^\.SH "\{0,1\}SEE ALSO/,$p')
    for window in "${windows[@]}"; do
        [[ $window == "$program" || $see_also == *".BR $window (1)"* ]] ||
            problem "$program(1) names no $window(1) in SEE ALSO"
    done
done
for installed in "$root"/bin/*; do
    name=${installed##*/}
    if [[ " ${programs[*]} " != *" $name "* ]]; then
        problem "bin/$name is not in the list of programs in cmake/Tools.cmake"
    fi
done

entries=0
for desktop in "$root"/share/applications/*.desktop; do
    [[ -e "$desktop" ]] || continue
    entries=$((entries + 1))
    desktop-file-validate "$desktop" || problem "invalid: ${desktop#"$root"/}"
    exec=$(sed -n 's/^Exec=//p' "$desktop")
    [[ -x "$root/bin/$exec" ]] || problem "${desktop##*/} starts $exec, which is not installed"
    # A Japanese desktop lists the tool under its Japanese name, as its window speaks.
    for key in 'Name[ja]' 'Comment[ja]'; do
        grep -qF "$key=" "$desktop" || problem "${desktop##*/} has no $key"
    done
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ -f "$root/share/icons/hicolor/32x32/apps/$icon.png" ]] ||
        problem "${desktop##*/} shows icon $icon, which is not installed"
done
[[ $entries -gt 0 ]] || problem "no desktop entries"
for doc in copyright changelog.gz; do
    [[ -f "$root/share/doc/qira-tools/$doc" ]] || problem "missing: share/doc/qira-tools/$doc"
done

if [[ $mode == deb ]]; then
    # Root runs lintian in CI; it says so on standard error, which is all that line means.
    if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>"$work/lintian.err"; then
        grep -v "running with root privileges" "$work/lintian.err" || true
        problem "lintian reports errors or warnings (above)"
    fi
fi
exit $fail
