#!/usr/bin/env bash
# A newcomer's first commands, from the outside: ./setup without root or sudo, ./run when the
# build fails or the build tree is another user's, a tool started without a display, ./run
# speaking at each stage, showing the line's trace and ending the tool and the simulator with it;
# with "install", the README's install steps in a new tree that only ./run has built.
#   quickstart_e2e_test.sh SOURCE-DIR BUILD-DIR [install]
set -uo pipefail
source_dir=$1
build_dir=$2
install=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() {
    echo "FAILED: $*"
    fail=1
}
expect_line() { # file, text
    grep -qF -- "$2" "$1" || problem "no line '$2' in: $(cat "$1")"
}

# ./setup as a user with neither root nor sudo, on a machine that lacks every package.
mkdir "$work/nosudo"
printf '#!/bin/sh\nexit 1\n' >"$work/nosudo/dpkg-query"
chmod +x "$work/nosudo/dpkg-query"
ln -s "$(command -v bash)" "$(command -v env)" "$(command -v id)" "$work/nosudo/"
as_user=()
[[ $(id -u) -ne 0 ]] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
cp "$source_dir/setup" "$work/setup" # where that user may read it
chmod 755 "$work"
if "${as_user[@]}" env PATH="$work/nosudo" "$work/setup" >"$work/setup.out" 2>&1; then
    problem "setup without root or sudo succeeded"
fi
expect_line "$work/setup.out" "su -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive"
expect_line "$work/setup.out" "install -y -qq --no-install-recommends cmake ninja-build"
grep -q "sudo: command not found" "$work/setup.out" && problem "setup called sudo"

# ./run with a build that fails shows the compiler's message.
mkdir "$work/failing"
printf '#!/bin/sh\necho "Unit1.cpp:12:5: error: expected ; before }"\nexit 1\n' \
    >"$work/failing/cmake"
chmod +x "$work/failing/cmake"
if QIRA_BUILD="$work/new-tree" PATH="$work/failing:$PATH" "$source_dir/run" termshell \
    >"$work/failing.out" 2>&1; then
    problem "run went on after a failed build"
fi
expect_line "$work/failing.out" "run: building termshell… (first time:"
expect_line "$work/failing.out" "Unit1.cpp:12:5: error: expected ; before }"
expect_line "$work/failing.out" "run: the build failed"

# ./run with a build tree it cannot write says so and how to take it back, before building.
mkdir -p "$work/src" "$work/locked/CMakeFiles"
cp "$source_dir/run" "$source_dir/setup" "$work/src/" # where that user may read them
touch "$work/locked/CMakeCache.txt"
if [[ $(id -u) -eq 0 ]]; then
    chmod -R a+rX "$work/locked" # root's, as a ./check run as root leaves it
else
    chmod a-w "$work/locked/CMakeFiles"
fi
if QIRA_BUILD="$work/locked" "${as_user[@]}" "$work/src/run" termshell >"$work/locked.out" 2>&1; then
    problem "run went on in a tree it cannot write"
fi
expect_line "$work/locked.out" "run: cannot write $work/locked"
expect_line "$work/locked.out" "chown -R $("${as_user[@]}" id -un): "
grep -q "building" "$work/locked.out" && problem "run built in a tree it cannot write"
chmod -R u+w "$work/locked"

# A tool started with no display says so and exits 1, as ./run does, whether none is named or
# the one named cannot be reached (an X display nobody serves, no Wayland socket).
tool=$build_dir/apps/termshell/termshell
mkdir "$work/runtime"
chmod 700 "$work/runtime"
for display in "" ":$((1000 + $$ % 30000))"; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${display:+DISPLAY=$display} \
        XDG_RUNTIME_DIR="$work/runtime" "$tool" >"$work/nodisplay.out" 2>&1
    status=$?
    [[ $status -eq 1 ]] || problem "a tool without a display (DISPLAY=$display) exited with $status"
    expect_line "$work/nodisplay.out" "termshell: no display: "
done

# ./run speaks at each stage and shows the simulator's trace of what reaches the line; options it
# does not take itself go to the tool (here the tool's own trace). When it is ended by a signal,
# the tool and the simulator end too.
QIRA_BUILD="$build_dir" setsid "$source_dir/run" termshell --trace --trace "$work/tool.log" \
    >"$work/run.out" 2>&1 &
run_pid=$!
for _ in $(seq 600); do
    grep -q "on the simulated controller" "$work/run.out" && break
    sleep 0.1
done
expect_line "$work/run.out" "run: building termshell…"
expect_line "$work/run.out" "run: starting the simulator…"
expect_line "$work/run.out" "run: termshell on the simulated controller at /dev/pts/"
line=$(grep -o "at /dev/pts/[0-9]*" "$work/run.out" | cut -c4-)
[[ -z "$line" ]] || printf '#:GR#' >"$line"
for _ in $(seq 100); do
    grep -qE '^ *[0-9.]+ <- ' "$work/run.out" && break
    sleep 0.1
done
grep -qE '^ *[0-9.]+ -> :GR#$' "$work/run.out" || problem "no trace of :GR#: $(cat "$work/run.out")"
grep -qE '^ *[0-9.]+ <- [0-9:]+#$' "$work/run.out" || problem "no answer traced"
sleep 1 # the tool is started
expect_line "$work/tool.log" "-- termshell started"
running=$(pgrep -s "$run_pid" | wc -l)
[[ $running -ge 3 ]] || problem "expected run, the simulator and the tool, found $running processes"
kill -TERM "$run_pid"
wait "$run_pid"
status=$?
[[ $status -eq 143 ]] || problem "run ended by SIGTERM returned $status"
for _ in $(seq 100); do
    pgrep -s "$run_pid" >/dev/null || break
    sleep 0.1
done
if pgrep -s "$run_pid" >/dev/null; then
    problem "left running: $(pgrep -a -s "$run_pid")"
    pkill -KILL -s "$run_pid"
fi

# After ./run has built one program in a new tree, the README's install steps work.
if [[ $install == install ]]; then
    # Inside the build tree, so below the source directory: ccache, when the build uses it,
    # finds the compilations of earlier runs and of other clones, whatever this tree's name.
    tree=$(mktemp -d -p "$build_dir" quickstart.XXXXXX)
    trap 'rm -rf "$work" "$tree"' EXIT
    if ! QIRA_BUILD="$tree" "$source_dir/run" comports >"$work/first.out" 2>&1; then
        problem "./run comports in a new tree failed: $(cat "$work/first.out")"
    fi
    expect_line "$work/first.out" "COM1"
    if ! cmake --build "$tree" --target programs >"$work/programs.out" 2>&1 ||
        ! cmake --install "$tree" --strip --prefix "$work/prefix" >"$work/install.out" 2>&1; then
        problem "install after ./run: $(cat "$work/programs.out" "$work/install.out" | tail -20)"
    fi
    while read -r program; do
        [[ -x "$work/prefix/bin/$program" ]] || problem "not installed after ./run: bin/$program"
    done <"$tree/programs.txt"
fi
exit $fail
