#!/usr/bin/env bash
# Sets up a Debian 12 machine for VX-9 (only the missing packages), builds,
# then starts the tool (run) or runs every test headless (test).
set -euo pipefail

mode=${1:-}
if [[ "$mode" != run && "$mode" != test ]]; then
    echo "usage: $0 run|test" >&2
    exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
# Parallel jobs for builds and tests; VX9_JOBS=2 on a small machine.
jobs=${VX9_JOBS:-$(nproc)}

packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
    qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
    libudev-dev umockdev libumockdev-dev
    dpkg-dev file lintian
    fonts-wqy-microhei fonts-liberation2
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests build every tree with warnings as errors, as CI must.
werror=()
[[ "$mode" == test ]] && werror=(-DVX9_WERROR=ON)

configure_and_build() {   # dir, targets ("" for all; several split by spaces), extra cmake args...
    local dir=$1 targets=$2
    shift 2
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" "$@" >/dev/null
    # shellcheck disable=SC2086 # the targets are split on purpose
    cmake --build "$dir" -j "$jobs" ${targets:+--target $targets}
}

# run starts the program and the simulated device only; test builds all.
if [[ "$mode" == run ]]; then
    configure_and_build "$build" "VX-9 vx9-simdevice"
else
    configure_and_build "$build" ""
fi

# A VX-9 on USB shows up as a HID device named <bus>:0483:5750.<n>.
real_device_attached() {
    local d
    for d in /sys/class/hidraw/hidraw*/device; do
        [[ -e "$d" ]] || continue
        case $(basename "$(readlink -f "$d")") in
            *:0483:5750.*) return 0 ;;
        esac
    done
    return 1
}

if [[ "$mode" == run ]]; then
    # Without the hardware, one simulated device joins the simulated bus
    # (docs/simulated-bus.md) for as long as the tool runs.
    sim_pid=""
    if ! real_device_attached; then
        bus=${VX9_SIM_BUS:-${XDG_RUNTIME_DIR:+$XDG_RUNTIME_DIR/vx9-simbus}}
        bus=${bus:-/tmp/vx9-simbus-$(id -u)}
        "$build/tools/simdevice/vx9-simdevice" --bus "$bus" &
        sim_pid=$!
        trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true' EXIT
        for _ in $(seq 20); do
            compgen -G "$bus/*.hid" >/dev/null && break
            sleep 0.1
        done
    fi
    status=0
    "$build/VX-9" || status=$?
    exit $status
fi

# Each failed test's failure lines, last, where a long log is cut the least.
print_failures() {   # build dir
    local log="$1/Testing/Temporary/LastTest.log"
    [[ -f "$log" ]] || return 0
    awk -v dir="$(basename "$1")" '
        function flush() { if (name != "" && !passed) { print "== " dir ": " name; printf "%s", lines } }
        /^[0-9]+\/[0-9]+ Testing: / { flush(); name = $3; passed = 0; lines = ""; loc = 0; next }
        /^Test Passed\./ { passed = 1 }
        loc { lines = lines $0 "\n"; loc = 0 }
        /^FAIL!  :|ERROR: AddressSanitizer|WARNING: ThreadSanitizer|^SUMMARY: / {
            lines = lines $0 "\n"; loc = /^FAIL!/ }
        END { flush() }' "$log"
}

# The whole suite; then, for each kind in tools/sanitize-suites, the tests
# labelled "sanitize" under that sanitizer (address, thread); the address
# tree also builds and runs the fuzz targets. Each of those trees builds in the
# background, at the lowest priority, while the tests before it run: they
# mostly wait on the simulated device, and the build takes the idle time
# without slowing them. Its output goes to <tree>/build.log, shown if it fails.
kinds=()
if [[ -f "$root/tools/sanitize-suites" ]]; then
    while read -r kind; do
        [[ -z "$kind" || "$kind" == \#* ]] && continue
        kinds+=("$kind")
    done <"$root/tools/sanitize-suites"
fi

build_pid=""
start_build() {   # kind
    local kind=$1 dir="$root/build-$1"
    mkdir -p "$dir"
    (
        renice -n 19 -p "$BASHPID" >/dev/null
        # clang: a third faster than gcc on the suites' sanitized code. The
        # libraries build as unity builds here (a quarter less compiling);
        # the plain tree keeps one file per unit, so both forms are tested.
        # The picture generator, never sanitized, is the plain tree's.
        CC=clang CXX=clang++ configure_and_build "$dir" vx9_sanitize_tests -DVX9_SANITIZE="$kind" -DVX9_UNITY=ON \
            -DVX9_PICGEN="$build/tools/picgen/vx9_picgen"
    ) >"$dir/build.log" 2>&1 &
    build_pid=$!
}
finish_build() {   # kind; false when the build failed
    if ! wait "$build_pid"; then
        echo "== $1 build failed (build-$1/build.log):"
        tail -n 40 "$root/build-$1/build.log"
        return 1
    fi
}

status=0
ran=("$build")
((${#kinds[@]})) && start_build "${kinds[0]}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=1
for i in "${!kinds[@]}"; do
    kind=${kinds[i]}
    dir="$root/build-$kind"
    echo "== $kind suite"
    built=1
    finish_build "$kind" || built=0
    ((i + 1 < ${#kinds[@]})) && start_build "${kinds[i + 1]}"
    if ((!built)); then
        status=1
        continue
    fi
    ran+=("$dir")
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L sanitize || status=1
done
if ((status)); then
    echo "== failures"
    for dir in "${ran[@]}"; do
        print_failures "$dir"
    done
fi
exit $status
