#!/bin/sh
# Every file the Vantor tools are told to open is opened by one helper,
# src/vantor/framework/vncmdfile.cpp: without waiting, judged on its own
# descriptor, links in shared folders refused. This check fails when code of
# the tools or of the stand-in libraries they call opens, loads, deletes or
# replaces a file by its name some other way. A line that must (a file of the
# tool's own beside an INI file it edits, the stand-in loader's own check)
# says why in a comment holding "file-open:", on that line or the one above.
#
# usage: file_open_check.sh SOURCE_DIR
set -u
root=${1:?usage: file_open_check.sh SOURCE_DIR}
helper="$root/src/vantor/framework/vncmdfile.cpp"
if [ ! -f "$helper" ] || ! grep -q O_NONBLOCK "$helper"; then
    echo "file_open_check: the one open ($helper) is missing"
    exit 1
fi
files=$(find "$root/src/vantor" "$root/sim/vantor" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
            ! -path "$helper" | sort)
# A call of a primitive that opens or names a file: not a member call, not
# one of our own namespace's functions (std:: counts).
pattern='(^|[^A-Za-z0-9_.>:])(std::)?(open|open64|openat|creat|fopen|freopen|opendir|dlopen|unlink|unlinkat|remove|rename|renameat|truncate|mkfifo|SMLibLoad|SMFLibLinkToExportFN)[[:space:]]*\(|std::(i|o)?fstream'
# shellcheck disable=SC2086
awk -v pat="$pattern" '
    FNR == 1 { prev = "" }
    {
        line = $0
        code = line
        sub(/^[ \t]*\/\/.*/, "", code)   # a comment line
        sub(/[ \t]\/\/ .*$/, "", code)   # a comment at the end
        if (code ~ pat && line !~ /file-open:/ && prev !~ /file-open:/) {
            print FILENAME ":" FNR ": " line
            bad = 1
        }
        prev = line
    }
    END { exit bad }' $files
rc=$?
if [ $rc -ne 0 ]; then
    echo "file_open_check: the lines above open a file other than through vncmdfile (src/vantor/framework/vncmdfile.h)"
    exit 1
fi
echo "file_open_check: every open goes through vncmdfile"
