#!/bin/sh
# tooling_test.sh ROOT: the checkout's tools on fakes. Prints one line per
# failed check; exits 1 when any failed.
set -u
ROOT=$1
T=$(mktemp -d /tmp/korvex-tooling-XXXXXX) || exit 1
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
expect_eq() {  # NAME GOT WANT
    [ "$2" = "$3" ] || fail "$1: got [$2], want [$3]"
}

. "$ROOT/scripts/buildlog.sh"

# --- the build filters -------------------------------------------------------

# Progress: redirected, one line every 10 per cent of the build's own count
# (CMake's re-run comes first with a count of its own); every line in the log.
{
    echo "[0/2] Re-checking globbed directories..."
    echo "[1/2] Re-running CMake..."
    echo "-- Configuring done"
    i=1
    while [ $i -le 40 ]; do echo "[$i/40] Building CXX object x$i.o"; i=$((i + 1)); done
} >"$T/ninja.out"
: >"$T/progress.log"
got=$(build_progress "$T/progress.log" lines build <"$T/ninja.out")
want="  build: 50% (1/2)
  build: 2% (1/40)
  build: 12% (5/40)
  build: 22% (9/40)
  build: 32% (13/40)
  build: 42% (17/40)
  build: 52% (21/40)
  build: 62% (25/40)
  build: 72% (29/40)
  build: 82% (33/40)
  build: 92% (37/40)
  build: 100% (40/40)"
expect_eq "progress lines when redirected" "$got" "$want"
cmp -s "$T/ninja.out" "$T/progress.log" || fail "the progress filter's log differs from the build's output"
expect_eq "quiet progress" "$(build_progress "$T/q.log" quiet build <"$T/ninja.out")" ""
# On a terminal: one line rewritten in place, ended once.
got=$(build_progress "$T/t.log" tty build <"$T/ninja.out" | od -An -c | tr -d ' \n')
case $got in *"\r"*"(40/40)\n") ;; *) fail "terminal progress is not one line rewritten in place: $got" ;; esac

# The exit status of the build comes through the filter.
: >"$T/rc.log"
build_run quiet build "$T/rc.log" sh -c 'echo "[1/1] x"; exit 3' >/dev/null
expect_eq "build_run's status" "$?" 3
build_run quiet build "$T/rc.log" true >/dev/null
expect_eq "build_run's status on success" "$?" 0

# Errors: the compiler's file:line: error: lines, never the command line that
# holds -Werror; failing those, the linker's, still without command lines.
cat >"$T/cc.log" <<'LOG'
[3/9] Building CXX object src/x.cpp.o
FAILED: src/CMakeFiles/x.dir/x.cpp.o
/usr/bin/c++ -Wall -Werror -O2 -o src/CMakeFiles/x.dir/x.cpp.o -c /w/src/x.cpp
/w/src/x.cpp: In function 'int f()':
/w/src/x.cpp:12:5: error: 'g' was not declared in this scope
   12 |     g();
ninja: build stopped: subcommand failed.
LOG
expect_eq "compiler errors" "$(build_errors "$T/cc.log")" "/w/src/x.cpp:12:5: error: 'g' was not declared in this scope"
cat >"$T/ld.log" <<'LOG'
[9/9] Linking CXX executable bin/x
FAILED: bin/x
: && /usr/bin/c++ -O2 -Werror x.o -o bin/x && :
/usr/bin/ld: x.o: in function `main': undefined reference to `g()'
collect2: error: ld returned 1 exit status
LOG
got=$(build_errors "$T/ld.log")
case $got in *"-o bin/x"* | *"-Werror"*) fail "link errors show the command line: $got" ;; esac
case $got in *"undefined reference to \`g()'"*) ;; *) fail "link errors miss the linker's line: $got" ;; esac

# --- the fuzz stage: never more than JOBS targets at once ----------------------

F="$T/fuzzroot"
mkdir -p "$F/build-fuzz/fuzz" "$F/running" "$F/tests/fixtures/fuzz/fake_1"
i=1
while [ $i -le 6 ]; do
    cat >"$F/build-fuzz/fuzz/fake_$i" <<'FAKE'
#!/bin/sh
# A fake target: notes how many run at once, then says as libFuzzer does.
me=${0##*/}
: >"running/$me"
n=$(ls running | wc -l)
echo "$n" >>"running.counts"
sleep 0.3
rm -f "running/$me"
for a in "$@"; do echo "arg $a"; done
echo "#100 DONE cov: 1 ft: 1 corp: 1/1b exec/s: 4321 rss: 1Mb"
[ "$me" != fake_6 ]
FAKE
    chmod +x "$F/build-fuzz/fuzz/fake_$i"
    i=$((i + 1))
done
out=$(cd "$F" && sh "$ROOT/scripts/fuzz-runs" 2 7)
rc=$?
expect_eq "fuzz stage status with a failed target" "$rc" 1
max=$(sort -n "$F/running.counts" | tail -1)
[ "$max" -le 2 ] || fail "the fuzz stage ran $max targets at once with KORVEX_JOBS=2"
expect_eq "fuzz runs" "$(wc -l <"$F/running.counts" | tr -d ' ')" 6
case $out in *"running 6 fuzz targets for 7s each, at most 2 at a time"*) ;; *) fail "no fuzz stage line: $out" ;; esac
case $out in *"fuzz fake_1: clean (4321 inputs/s)"*) ;; *) fail "no clean line with the rate: $out" ;; esac
case $out in *"fuzz fake_6: FAILED (see build-fuzz/fake_6.log"*) ;; *) fail "no failure line: $out" ;; esac
grep -q -- "-max_total_time=7" "$F/build-fuzz/fake_1.log" || fail "FUZZ_SECONDS does not reach the target"
grep -qx "arg tests/fixtures/fuzz/fake_1" "$F/build-fuzz/fake_1.log" || fail "the seeds folder is not given"
# ./test itself hands its fuzz runs to that pool only.
grep -q 'sh scripts/fuzz-runs "$JOBS" "$FUZZ_SECONDS"' "$ROOT/test" || fail "./test does not run its fuzz targets through scripts/fuzz-runs"
if grep -nE '^[^#]*build-fuzz/fuzz/.*&[[:space:]]*$|\) &$' "$ROOT/test"; then fail "./test starts background jobs of its own"; fi

# --- ./run on a fake checkout -----------------------------------------------------

C="$T/checkout"
mkdir -p "$C/scripts" "$C/src" "$C/build/bin" "$C/fakebin"
cp "$ROOT/run" "$C/run"
cp "$ROOT/scripts/install-deps" "$ROOT/scripts/buildlog.sh" "$C/scripts/"
echo "int main() {}" >"$C/src/main.cpp"
printf '#!/bin/sh\necho "fakeprog: $*"\n' >"$C/build/bin/fakeprog"
printf '#!/bin/sh\necho other\n' >"$C/build/bin/otherprog"
chmod +x "$C/build/bin/fakeprog" "$C/build/bin/otherprog"
: >"$C/build/build.ninja"
echo "KORVEX_WERROR:BOOL=OFF" >"$C/build/CMakeCache.txt"
# A cmake that notes each call; FAKE_CMAKE_FAIL makes the build fail as a
# compiler does.
cat >"$C/fakebin/cmake" <<'FAKE'
#!/bin/sh
echo "$*" >>"$CMAKE_CALLS"
if [ "$1" = --build ] && [ -n "${FAKE_CMAKE_FAIL:-}" ]; then
    echo "[1/2] Building CXX object src/main.cpp.o"
    echo "FAILED: src/main.cpp.o"
    echo "/usr/bin/c++ -Werror -o src/main.cpp.o -c src/main.cpp"
    echo "src/main.cpp:1:14: error: expected ';'"
    exit 1
fi
echo "[1/1] Linking"
FAKE
# Every package present, whatever this machine has: the test installs nothing.
cat >"$C/fakebin/dpkg-query" <<'FAKE'
#!/bin/sh
echo "dpkg-query" >>"$CMAKE_CALLS"
shift 3
for p in "$@"; do echo "$p installed"; done
FAKE
chmod +x "$C/fakebin/cmake" "$C/fakebin/dpkg-query"
export CMAKE_CALLS="$T/cmake.calls"
unset KORVEX_WERROR KORVEX_BUILD
runit() { PATH="$C/fakebin:$PATH" KIVSIM_STATE="$T/state" sh "$C/run" "$@"; }

# First call: the build is checked once (cmake --build), then the program runs.
: >"$CMAKE_CALLS"
expect_eq "first ./run" "$(runit fakeprog a b 2>"$T/err")" "fakeprog: a b"
grep -q -- "--build" "$CMAKE_CALLS" || fail "the first ./run did not check the build"
[ -f "$C/build/.run-stamp" ] || fail "no build stamp after a good build"
[ -f "$C/build/.packages-stamp" ] || fail "no package stamp"
# Up to date: no cmake at all.
: >"$CMAKE_CALLS"
expect_eq "second ./run" "$(runit fakeprog c 2>"$T/err")" "fakeprog: c"
[ -s "$CMAKE_CALLS" ] && fail "./run on an up-to-date build called cmake or checked the packages: $(cat "$CMAKE_CALLS")"
# A changed source file: built again.
sleep 0.05
touch "$C/src/main.cpp"
: >"$CMAKE_CALLS"
runit fakeprog >/dev/null 2>&1
grep -q -- "--build" "$CMAKE_CALLS" || fail "./run did not build after a source changed"
# A changed package list: the packages are checked again (the stamp names it).
sed -i 's/^cmake$/cmake\nmtools/' "$C/scripts/install-deps"
stamp_before=$(cat "$C/build/.packages-stamp")
: >"$CMAKE_CALLS"
runit fakeprog >/dev/null 2>&1
grep -qx dpkg-query "$CMAKE_CALLS" || fail "a changed package list was not checked again"
[ "$(cat "$C/build/.packages-stamp")" != "$stamp_before" ] || fail "the package stamp did not follow the package list"

# An unknown program: the programs of the build, and no "yet".
got=$(runit korvx 2>&1)
expect_eq "./run korvx status" "$?" 127
case $got in *yet*) fail "./run korvx still says 'yet': $got" ;; esac
case $got in *"'korvx' is not a program of this build"*"  fakeprog"*"  otherprog"*) ;; *) fail "./run korvx does not list the programs: $got" ;; esac

# A failed build: the compiler's error line and the log's name, no command line.
touch "$C/src/main.cpp"
got=$(FAKE_CMAKE_FAIL=1 runit fakeprog 2>&1)
expect_eq "./run after a failed build" "$got" "src/main.cpp:1:14: error: expected ';'
run: build failed (see build-run.log)"
[ -f "$C/build/.run-stamp" ] && fail "a failed build left a build stamp"

# A checkout the user cannot write: one line saying so and how to run it.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    chmod 755 "$T"
    chmod -R a+rX "$C"
    got=$(cd /tmp && PATH="$C/fakebin:$PATH" CMAKE_CALLS=/dev/null KIVSIM_STATE="$T/nobody-state" \
        setpriv --reuid=65534 --regid=65534 --clear-groups sh "$C/run" fakeprog 2>&1)
    expect_eq "unwritable checkout status" "$?" 1
    expect_eq "unwritable checkout lines" "$(printf '%s\n' "$got" | wc -l | tr -d ' ')" 1
    case $got in "run: cannot write $C/build in this checkout: run ./run as the checkout's owner (root), or with a build folder and a state folder you can write (KORVEX_BUILD=DIR KIVSIM_STATE=DIR ./run ...)") ;;
        *) fail "unwritable checkout: $got" ;; esac
fi

# --- benches: a ratio of figures is judged pair by pair -------------------------

for f in "$ROOT"/bench/*/*.cpp; do
    if grep -qi 'aim' "$f" && ! grep -q '"paired.hpp"' "$f"; then
        fail "$f states an aim without pairing its runs (bench/support/paired.hpp)"
    fi
done

[ $failures -eq 0 ] && echo "tooling: every check passed"
[ $failures -eq 0 ]
