#!/bin/sh
# The configuration accessors and the providers reach the Kiv through the
# controller interface table, whose writes a setter's check holds back. A
# controller operation called by its name, past the table, is held back
# only when the call asks the check first (SyscoreCheckHoldsWrite on the
# same line); reads (get...) need nothing. Fails naming each call that
# does neither. (The table's own start and stop are not writes.)
# usage: direct_writes_test.sh SOURCE_DIR
set -u
src=${1:?source directory}
names=$(grep -hoE '^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\([[:space:]]*KivIpmi[[:space:]]*\*' \
            "$src"/src/korvex/kivipmi/*.h "$src"/src/korvex/kivext/*.h |
        sed -E 's/^.*[[:space:]]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*\(.*$/\1/' | grep -vE '^(get|Get|KivGet)' | grep -vxE 'KivIpmiInit|KivIpmiUninit' | sort -u)
[ -n "$names" ] || { echo "no controller operations found under $src"; exit 1; }
pattern=$(printf '%s\n' $names | paste -sd'|' -)
found=$(grep -rnE "(^|[^A-Za-z0-9_>.])($pattern)[[:space:]]*\([[:space:]]*g_pKivIpmi" \
            "$src"/src/korvex/syscore "$src"/src/korvex/objmgr | grep -v 'SyscoreCheckHoldsWrite')
if [ -n "$found" ]; then
    echo "controller writes past the interface table that a setter's check would send:"
    echo "$found"
    exit 1
fi
echo "every direct controller write asks the check first"
