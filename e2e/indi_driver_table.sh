#!/usr/bin/env bash
# Runs INDI's classic-set LX200 drivers against the simulator, each over the pseudo-terminal and
# over TCP, and prints one table row per driver and line: connect, site and time, GOTO, SYNC,
# ABORT, park and unpark, and what the simulator left unanswered. Not part of ctest (about ten
# minutes); for checking the simulator against new driver releases by hand.
#
#   e2e/indi_driver_table.sh [BUILD_DIR] [DRIVER...]     e.g. build indi_lx200gps
#
# Needs indi-bin (./setup installs it). Each run has its own simulator, indiserver, port, home
# and trace in a temporary directory; the traces of failed steps are kept and named. Only
# drivers that never search the network for a mount are listed: each is pointed at the
# simulator's line, with its serial port search switched off, before it connects.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
sim=$build/sim/mountsim
[[ -x "$sim" ]] || { echo "no $sim: build it first (cmake --build $build --target mountsim)" >&2; exit 2; }
command -v indiserver >/dev/null || { echo "indiserver is missing: ./setup installs indi-bin" >&2; exit 2; }

declare -A device=(
    [indi_lx200generic]="Standard LX200" [indi_lx200classic]="LX200 Classic"
    [indi_lx200autostar]="LX200 Autostar" [indi_lx200gps]="LX200 GPS"
    [indi_lx200_16]="LX200 16" [indi_lx200basic]="LX200 Basic"
    [indi_lx200_OpenAstroTech]="LX200 OpenAstroTech" [indi_lx200fs2]="Astro-Electronic FS-2"
    [indi_lx200ss2000pc]="SkySensor2000PC")
drivers=("$@")
[[ ${#drivers[@]} -gt 0 ]] || drivers=(indi_lx200generic indi_lx200classic indi_lx200autostar
    indi_lx200gps indi_lx200_16 indi_lx200basic indi_lx200_OpenAstroTech indi_lx200fs2
    indi_lx200ss2000pc)
work=$(mktemp -d "${TMPDIR:-/tmp}/indi-table-XXXXXX")

now() { date +%s.%N; }
since() { printf '%.1f' "$(echo "$(now) - $1" | bc)"; }

# One run: prints "driver|line|connect|site/time|goto|sync|abort|park|unpark|unknown".
run() {
    local driver=$1 line=$2 dev=${device[$1]}
    local dir=$work/$driver-$line
    mkdir -p "$dir"
    # 5 degrees a second on both axes, from the start.
    printf 'ra-top-speed=50\ndec-top-speed=50\n' >"$dir/state"
    local simargs=(--state "$dir/state" --trace "$dir/trace")
    if [[ $line == pty ]]; then
        "$sim" --pty --link "$dir/mount" "${simargs[@]}" >"$dir/sim.out" 2>"$dir/sim.err" &
    else
        "$sim" --tcp 0 "${simargs[@]}" >"$dir/sim.out" 2>"$dir/sim.err" &
    fi
    local simpid=$!
    local where=""
    for _ in $(seq 50); do
        where=$(head -1 "$dir/sim.out" 2>/dev/null)
        [[ -n "$where" ]] && break
        sleep 0.1
    done
    local port=$((20000 + (RANDOM % 20000)))
    HOME=$dir setsid indiserver -p $port -u "$dir/indiserver.socket" "$driver" >"$dir/indi.log" 2>&1 &
    local indipid=$!
    for _ in $(seq 100); do
        indi_getprop -p $port -t 1 "$dev.CONNECTION.CONNECT" >/dev/null 2>&1 && break
        sleep 0.2
    done
    set_() { indi_setprop -p $port -t 10 "$dev.$1" 2>/dev/null; }
    get() { indi_getprop -1 -p $port -t 5 "$dev.$1" 2>/dev/null; }
    until_() { indi_eval -p $port -w -t "$2" "$1" >/dev/null 2>&1; }
    op() { printf '"%s.%s"' "$dev" "$1"; }
    near() { printf 'abs(%s-(%s))<%s' "$(op "EQUATORIAL_EOD_COORD.$1")" "$2" "${3:-0.0003}"; }
    # The error of the shown position from RA $1 h, Dec $2 degrees, in arc-seconds.
    error() {
        local ra dec
        ra=$(get EQUATORIAL_EOD_COORD.RA) dec=$(get EQUATORIAL_EOD_COORD.DEC)
        echo "s=(($ra-($1))*15*c($2*a(1)/45))^2+($dec-($2))^2; sqrt(s)*3600" | bc -l |
            xargs printf '%.0f'
    }
    # What the driver sent, in the trace: "-> :GR#", over TCP "-> [1] :GR#".
    local received='-> \(\[[0-9]*\] \)\?'
    sent() { grep -c -- "$received$1" "$dir/trace"; }
    ask() { # a query on a line of our own; over the pseudo-terminal only while the driver is off
        if [[ $line == tcp ]]; then
            timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/$1; printf %s "$2" >&3
                read -r -d "#" a <&3; echo "$a"' _ "${where##*:}" "$1" 2>/dev/null
        else
            timeout 5 setsid bash -c 'exec 3<>"$1"; printf %s "$2" >&3
                read -r -d "#" a <&3; echo "$a"' _ "$dir/mount" "$1" 2>/dev/null
        fi
    }

    set_ "DEVICE_AUTO_SEARCH.INDI_ENABLED;INDI_DISABLED=Off;On"
    if [[ $line == pty ]]; then
        set_ "DEVICE_PORT.PORT=$dir/mount"
    else
        set_ "CONNECTION_MODE.CONNECTION_SERIAL;CONNECTION_TCP=Off;On"
        set_ "DEVICE_ADDRESS.ADDRESS;PORT=127.0.0.1;${where##*:}"
    fi
    local t connect site goto sync abort park unpark
    t=$(now)
    set_ "CONNECTION.CONNECT=On"
    if until_ "$(op CONNECTION.CONNECT)==1" 60; then connect=Ok; else connect=fail; fi
    # Settle: the driver reads the mount's site and time right after connecting.
    sleep 2
    # How long the driver's questions on connecting took: from its first byte to the answer
    # before its first poll of the position (":GR#" then ":GD#").
    connect+=", $(awk '
        BEGIN { r = "-> (\\[[0-9]+\\] )?" }
        { t[NR] = $1; line[NR] = $0 }
        END {
            for (i = 1; i <= NR; i++) if (line[i] ~ "-> ") { first = t[i]; break }
            for (i = 1; i + 2 <= NR; i++)
                if (line[i] ~ (r ":GR#$") && line[i + 2] ~ (r ":GD#$")) break
            printf "%.0f ms", (t[i - 1] - first) * 1000
        }' "$dir/trace")"

    # A site a little off the standard one, and a date the mount does not have.
    t=$(now)
    set_ "GEOGRAPHIC_COORD.LAT;LONG;ELEV=35.5;135.5;0"
    until_ "$(op GEOGRAPHIC_COORD._STATE)!=2" 30
    set_ "TIME_UTC.UTC;OFFSET=2025-01-02T03:04:05;9"
    until_ "$(op TIME_UTC._STATE)!=2" 30
    site="$(get GEOGRAPHIC_COORD._STATE)/$(get TIME_UTC._STATE)"
    site+=" ($(sent ':S[gt] \?[-+0-9]') site, $(sent ':S[CLG] \?[-+0-9]') time sets)"

    # A GOTO of 78 degrees in Dec from the start (16 s), circumpolar at +35; the target is
    # given to a fraction of a second, as a planetarium program gives it.
    t=$(now)
    set_ "EQUATORIAL_EOD_COORD.RA;DEC=2.51234;78.12345"
    if until_ "$(near RA 2.51234 0.01) && $(near DEC 78.12345 0.1) && $(op EQUATORIAL_EOD_COORD._STATE)==1" 60; then
        sleep 2
        goto="Ok $(since "$t") s, $(error 2.51234 78.12345)″"
    else
        goto="$(get EQUATORIAL_EOD_COORD._STATE): $(get EQUATORIAL_EOD_COORD.RA) $(get EQUATORIAL_EOD_COORD.DEC)"
    fi

    set_ "ON_COORD_SET.TRACK;SLEW;SYNC=Off;Off;On"
    set_ "EQUATORIAL_EOD_COORD.RA;DEC=4.04321;60.54321"
    if until_ "$(near RA 4.04321 0.001) && $(near DEC 60.54321 0.01)" 30; then
        sleep 2
        sync="$(get EQUATORIAL_EOD_COORD._STATE), $(error 4.04321 60.54321)″"
    else
        sync="$(get EQUATORIAL_EOD_COORD._STATE): $(get EQUATORIAL_EOD_COORD.RA) $(get EQUATORIAL_EOD_COORD.DEC)"
    fi
    set_ "ON_COORD_SET.TRACK;SLEW;SYNC=On;Off;Off"

    # Twelve hours away in RA: 36 s of slewing, stopped after 3.
    set_ "EQUATORIAL_EOD_COORD.RA;DEC=16;60.54321"
    sleep 3
    set_ "TELESCOPE_ABORT_MOTION.ABORT=On"
    until_ "$(op EQUATORIAL_EOD_COORD._STATE)!=2" 20
    sleep 2.5
    local ra1 ra2
    ra1=$(get EQUATORIAL_EOD_COORD.RA)
    sleep 3
    ra2=$(get EQUATORIAL_EOD_COORD.RA)
    if [[ -n "$ra1" ]] && (($(echo "d=$ra2-$ra1; d<0.0005 && d>-0.0005 && ($ra2-16)^2>0.01" | bc -l))); then
        abort="stops ($(get EQUATORIAL_EOD_COORD._STATE))"
    else
        abort="moves on: $ra1 then $ra2"
    fi

    t=$(now)
    if ! set_ "TELESCOPE_PARK.PARK;UNPARK=On;Off"; then
        park="no park" unpark="–"
    else
        if until_ "$(op TELESCOPE_PARK.PARK)==1 && $(op TELESCOPE_PARK._STATE)==1" 90; then
            park="Ok $(since "$t") s"
            # Some drivers send their last word (the Classic driver's ":AL#") a poll later.
            sleep 4
        else
            park="$(get TELESCOPE_PARK._STATE) after 90 s"
        fi
        [[ $line == tcp ]] && park+=", :GT# $(ask '#:GT#')"
        set_ "TELESCOPE_PARK.PARK;UNPARK=Off;On"
        if until_ "$(op TELESCOPE_PARK.UNPARK)==1 && $(op TELESCOPE_PARK._STATE)==1" 30; then
            unpark=Ok
        else
            unpark="$(get TELESCOPE_PARK._STATE)"
        fi
        local command
        command=$(grep -o -- "$received\(:hW#\|:I#\|:AP#\|:AA#\)" "$dir/trace" | tail -1 |
            grep -o ':.*')
        unpark+=" (${command:-nothing sent})"
    fi
    set_ "CONNECTION.DISCONNECT=On"
    until_ "$(op CONNECTION.CONNECT)==0" 10
    unpark+=", :GT# $(ask '#:GT#')"

    local unknown
    unknown=$(grep -o -- '(unknown) .*' "$dir/trace" | cut -c11- | sort -u | paste -sd' ')
    echo "${dev}|${line}|${connect}|${site}|${goto}|${sync}|${abort}|${park}|${unpark}|${unknown:-none}"

    kill -TERM -- -"$indipid" 2>/dev/null
    kill -TERM "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
    sleep 0.5
    kill -KILL -- -"$indipid" 2>/dev/null
}

echo "| Driver | Line | Connect | Site/time | GOTO | SYNC | ABORT | Park | Unpark, then :GT# | Unknown |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for driver in "${drivers[@]}"; do
    [[ -n "${device[$driver]:-}" ]] || { echo "not a listed driver: $driver" >&2; continue; }
    for line in pty tcp; do
        row=$(run "$driver" "$line")
        echo "| ${row//|/ | } |"
    done
done
echo "Traces and logs: $work" >&2
