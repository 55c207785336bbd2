#!/bin/sh
# Source checks of the two mechanisms every subcommand goes through:
# - a subcommand file that writes settings at more than one place (client
#   SetProperty or ModifyInstance, a configuration object set, or a write
#   helper of its own called with the context) checks the
#   values first with KorvexCheckWrites or KorvexCheckConfigWrites (config's
#   own files validate a whole file or object first and are not counted);
# - the result of the password removal of config -f -p is never dropped.
# Usage: check_writes.sh SOURCE_ROOT. Exit 1 names each file that bypasses.
set -u
root=${1:?source root}
failed=0
for f in "$root"/src/korvex/local/subcommands/*.cpp "$root"/src/korvex/local/passthrough/*.cpp \
         "$root"/src/korvex/remote/subcommands/*.cpp; do
    case $(basename "$f") in config.cpp|configfile.cpp|checkwrites.cpp) [ "${f#*remote/}" = "$f" ] && continue ;; esac
    # The primitives, and a file's own write helpers called with the context.
    writes=$(grep -cE -- '->(setProperty|modifyInstance)\(|KorvexConfigSetObjectValue\([^;]*, *0\)|[^A-Za-z](Write|Set)[A-Za-z]*\(context,' "$f")
    if [ "$writes" -ge 2 ] && ! grep -qE 'KorvexCheck(Config)?Writes\(' "$f"; then
        echo "check_writes: $f writes at $writes places without KorvexCheckWrites or KorvexCheckConfigWrites"
        failed=1
    fi
done
# A call of the removal standing alone as a statement drops its result.
dropped=$(grep -rnE '^[[:space:]]*(if \([^)]*\) *)?KorvexConfigRemovePasswordsFromFile\(' "$root"/src/korvex || true)
if [ -n "$dropped" ]; then
    echo "check_writes: the result of the password removal is dropped:"
    echo "$dropped"
    failed=1
fi
[ $failed -eq 0 ] && echo "check_writes: every multi-write subcommand checks first; every removal is judged"
exit $failed
