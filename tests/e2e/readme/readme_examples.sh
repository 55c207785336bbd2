#!/bin/bash
# Runs the command blocks of the README's "Trying it against the simulation"
# section, in order, as a user would type them, against this build's programs;
# each block twice in a row, in the same shell and folder (a user who runs a
# block again must get the same results: nothing it started may be left over).
# Everything the examples write (state, certificates, saved files) lands in a
# scratch directory. A line whose trailing comment says "(exits N)" must exit
# with N; every other line must exit 0.
#   readme_examples.sh README BINDIR LIBDIR [MANDIR]
set -u
README=$1 BIN=$2 LIB=$3 MANDIR=${4:-}

# Local korvex keeps its pid file in /var/run: run in a mount namespace of our
# own with private /var/run and /var/tmp.
if [ -z "${README_EXAMPLES_INSIDE:-}" ]; then
    export README_EXAMPLES_INSIDE=1
    exec unshare --mount --propagation private /bin/bash -c '
        mount -t tmpfs tmpfs /var/run && mount -t tmpfs tmpfs /var/tmp || exit 125
        exec /bin/bash "$0" "$@"' "$0" "$@"
fi

T=$(mktemp -d) || exit 1
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT

# ./run in the scratch directory: the same environment as the checkout's
# ./run, with this build's programs and no build step.
cat >"$T/run" <<RUN
#!/bin/sh
PROGRAM=\$1; shift
export KIVSIM_STATE="\${KIVSIM_STATE:-$T/.kivsim}"
mkdir -p "\$KIVSIM_STATE"
export PLATSVC_ROOT="\${PLATSVC_ROOT:-\$KIVSIM_STATE/root}"
export LD_LIBRARY_PATH="$LIB"
export PATH="$BIN:\$PATH"
${MANDIR:+export MANPATH="$MANDIR:"}
exec "$BIN/\$PROGRAM" "\$@"
RUN
chmod +x "$T/run"
cd "$T" || exit 1
export TMPDIR="$T"

# The example lines: fenced blocks of the section, continuation lines joined;
# each block ends with a line "@@end".
mapfile -t lines < <(awk '
    /^## / { insec = ($0 ~ /^## Trying it against the simulation/) ; next }
    insec && /^```/ { inblk = !inblk; if (!inblk) print "@@end"; next }
    insec && inblk {
        if (sub(/\\$/, "")) { acc = acc $0; next }
        print acc $0; acc = ""
    }' "$README")

# Each block twice: its lines, then the same lines again.
runs=()
block=()
for line in "${lines[@]}"; do
    if [ "$line" = "@@end" ]; then
        runs+=("@@first" "${block[@]}" "@@again" "${block[@]}")
        block=()
    else
        block+=("$line")
    fi
done

failed=0
n=0
pass=1
for line in "${runs[@]}"; do
    case "$line" in @@first) pass=1; continue ;; @@again) pass=2; continue ;; esac
    cmd=$(printf '%s' "$line" | sed -E 's/[[:space:]]+#[^"]*$//')
    case "$cmd" in ''|'#'*) continue ;; esac
    want=0
    if [[ "$line" =~ \(exits\ ([0-9]+)\) ]]; then want=${BASH_REMATCH[1]}; fi
    n=$((n + 1))
    if [[ "$cmd" =~ \&[[:space:]]*$ ]]; then
        set +u
        eval "$cmd" >"$T/bg$n.out" 2>&1 </dev/null
        pids+=("$!")
        set -u
        sleep 1   # a user reads the line before typing the next
        continue
    fi
    # In this shell, so that an assignment holds for the later lines.
    set +u
    eval "$cmd" >"$T/out" 2>&1 </dev/null
    rc=$?
    set -u
    if [ "$rc" != "$want" ]; then
        echo "README example failed (exit $rc, expected $want, pass $pass of its block): $cmd"
        tail -20 "$T/out" | sed 's/^/    /'
        failed=1
    fi
done
[ "$n" -gt 0 ] || { echo "no README examples found"; exit 1; }
[ $failed -eq 0 ] && echo "README examples: $n lines ran as documented (every block twice)"
exit $failed
