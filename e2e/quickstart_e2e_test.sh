#!/usr/bin/env bash
# A newcomer's first commands, from the outside: ./setup without root or sudo, ./run when the
# build fails, and ./run speaking at each stage and ending the tool and the simulator with it.
#   quickstart_e2e_test.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
source_dir=$1
build_dir=$2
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
expect_line "$work/failing.out" "run: building termshell… (first time: a few minutes)"
expect_line "$work/failing.out" "Unit1.cpp:12:5: error: expected ; before }"
expect_line "$work/failing.out" "run: the build failed"

# ./run speaks at each stage; when it is ended by a signal, the tool and the simulator end too.
QIRA_BUILD="$build_dir" setsid "$source_dir/run" termshell >"$work/run.out" 2>&1 &
run_pid=$!
for _ in $(seq 600); do
    grep -q "on the simulated controller" "$work/run.out" && break
    sleep 0.1
done
expect_line "$work/run.out" "run: building termshell…"
expect_line "$work/run.out" "run: starting the simulator…"
expect_line "$work/run.out" "run: termshell on the simulated controller at /dev/pts/"
sleep 1 # the tool is started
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
exit $fail
