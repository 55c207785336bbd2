#!/bin/sh
# Every command line that goes to the firmware middleware or to an older Kiv
# is written by its one builder (kcspt::Command, VavizLine): the primitive
# that sends a line may be called only where that builder sends, where the
# primitive is defined, and in the middleware accessors' own value writers.
# A handler that calls it directly writes a line the builder never saw.
# Usage: words_builder_scan.sh SOURCE_DIR
cd "$1/src" || exit 2
failed=0

# check PATTERN ALLOWED-FILE...
check()
{
    pattern=$1
    shift
    for file in $(grep -rlE "$pattern" --include='*.cpp' --include='*.h' .); do
        allowed=0
        for a in "$@"; do [ "$file" = "./$a" ] && allowed=1; done
        [ $allowed -eq 1 ] && continue
        # Comments may name the primitive.
        hits=$(grep -nE "$pattern" "$file" | grep -vE '^[0-9]+:[[:space:]]*//')
        [ -z "$hits" ] && continue
        echo "$file: a command line is sent without its builder:"
        echo "$hits"
        failed=1
    done
}

# The middleware: kcspt::Send is the pass-through's one sender; the syscore
# writers check their values with SyscoreMwPlainArgument. The setter check's
# guard (setcheck.cpp) builds no line: it forwards one a writer built, a set
# turned into its check ("config -c").
check '\bKivMwProcessCmd\b' \
    korvex/local/passthrough/kcspt_common.cpp \
    korvex/syscore/syscore.h korvex/syscore/syscore.cpp korvex/syscore/syscore_mw.cpp \
    korvex/syscore/kmsprofile.cpp korvex/syscore/norbalsd.cpp
check '\bKcsPtKivProcessCmd\b' \
    korvex/kivext/kcspt.cpp korvex/kivext/kivext.h korvex/kivipmi/kivipmi_slots.h korvex/syscore/syscore.cpp \
    korvex/syscore/setcheck.cpp

# The older Kivs: vavizSendLine is the command set's one sender.
check '\bsend_rec_cmd\b' korvex/legacy/vaviz.h korvex/legacy/vavizshim.cpp korvex/legacy/vavizfw.cpp
check '\bspcmpObjectName\b' korvex/legacy/libkiv.h korvex/legacy/libkiv.cpp korvex/legacy/vavizshim.cpp

if [ $failed -ne 0 ]; then
    echo "words builder scan: FAILED"
    exit 1
fi
echo "words builder scan: every command line goes through its builder"
