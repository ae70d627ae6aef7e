#!/usr/bin/env bash
# Stellarium's own LX200 client (its Telescope Control plug-in, "Meade LX200 (compatible)") on
# the simulator's pseudo-terminal, on a virtual display: a GOTO to the highest of a few bright
# stars, then a sync on the next highest, each compared with where Stellarium then shows the
# telescope. Not part of ctest (two minutes, and Stellarium is a large package); by hand:
#
#   e2e/stellarium_check.sh [BUILD_DIR]
#
# Needs stellarium, xvfb and xauth (Debian packages). Stellarium runs with a user directory of
# its own, with the plug-ins that go online switched off and a fixed location (Paris), which is
# given to the simulator too: Stellarium never sends the mount a site.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
sim=$build/sim/mountsim
[[ -x "$sim" ]] || { echo "no $sim: build it first" >&2; exit 2; }
for program in stellarium xvfb-run; do
    command -v $program >/dev/null || { echo "$program is missing" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/stellarium-check-XXXXXX")
user=$work/user
mkdir -p "$user/modules/TelescopeControl" "$user/scripts"

# Without its version the file is taken as an old one and replaced by the defaults, whose
# location "auto" asks the network where the machine is.
version=$(QT_QPA_PLATFORM=offscreen stellarium --version 2>/dev/null | grep -o '[0-9][0-9.]*[0-9]' | head -1)
cat >"$user/config.ini" <<EOF
[main]
version = $version

[init_location]
location = Paris, Western Europe
landscape_name = guereins

[plugins_load_at_startup]
TelescopeControl = true
Exoplanets = false
Novae = false
Satellites = false
EOF
cat >"$user/modules/TelescopeControl/telescopes.json" <<EOF
{
    "version": "0.4.1",
    "1": {
        "name": "mountsim",
        "connection": "internal",
        "equinox": "J2000",
        "device_model": "Meade LX200 (compatible)",
        "serial_port": "$work/mount",
        "tcp_port": 10001,
        "delay": 500000,
        "connect_at_startup": true
    }
}
EOF
# The GOTO's and the sync's error: where Stellarium shows the telescope against the star, in
# arc-seconds (J2000, as the client is set to send).
cat >"$user/scripts/check.ssc" <<'EOF'
var stars = ["Dubhe", "Vega", "Capella", "Arcturus", "Regulus", "Deneb", "Altair", "Aldebaran",
             "Spica", "Denebola", "Pollux", "Alkaid", "Mirfak", "Alpheratz", "Betelgeuse",
             "Procyon", "Antares", "Fomalhaut", "Hamal", "Kochab"];
function where(name) { var i = core.getObjectInfo(name); return [i["raJ2000"], i["decJ2000"]]; }
function apart(a, b) {
    var d = Math.PI / 180;
    var dra = (a[0] - b[0]) * Math.cos(b[1] * d);
    return Math.sqrt(dra * dra + (a[1] - b[1]) * (a[1] - b[1])) * 3600;
}
function settle() {
    var last = where("mountsim");
    for (var i = 0; i < 60; i++) {
        core.wait(2);
        var now = where("mountsim");
        if (apart(now, last) < 0.5) return;
        last = now;
    }
}
core.wait(10);
stars.sort(function(a, b) {
    return core.getObjectInfo(b)["altitude"] - core.getObjectInfo(a)["altitude"]; });
core.selectObjectByName(stars[0], true);
core.wait(1);
TelescopeControl.slewTelescopeToSelectedObject(1);
core.wait(4);
settle();
core.output("GOTO " + stars[0] + ": " + apart(where("mountsim"), where(stars[0])).toFixed(1) + " arcsec");
core.selectObjectByName(stars[1], true);
core.wait(1);
TelescopeControl.syncTelescopeWithSelectedObject(1);
core.wait(6);
core.output("SYNC " + stars[1] + ": " + apart(where("mountsim"), where(stars[1])).toFixed(1) + " arcsec");
core.quitStellarium();
EOF

"$sim" --pty --link "$work/mount" --state "$work/state" --trace "$work/trace" --site 2.35,48.86 \
    >"$work/sim.out" 2>"$work/sim.err" &
simpid=$!
trap 'kill $simpid 2>/dev/null || true' EXIT
sleep 0.5
timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" stellarium --user-dir "$user" \
    --startup-script check.ssc --longitude "+2d21'0\"" --latitude "+48d52'0\"" \
    >"$work/stellarium.log" 2>&1 || echo "stellarium ended with status $?" >&2
cat "$user/output.txt"
echo "commands sent: $(grep -o -- '-> :[A-Za-z]*' "$work/trace" | sort | uniq -c | paste -sd' ')"
grep -- '-- .*refused' "$work/trace" || true
echo "trace and logs: $work" >&2
