# Sourced by ./run and ./test (POSIX sh, builtins only in the loops): a
# build whose whole output goes to its log while a short progress line is
# shown, and the lines of a failed build worth showing.

# build_progress LOG MODE LABEL: appends each line read to LOG; with MODE
# "tty" shows ninja's "[done/total]" as one line rewritten in place, with
# "lines" one line every 10 per cent (readable when redirected), with
# "quiet" nothing.
build_progress() {
    exec 5>>"$1"
    _last=-10
    _total=""
    _shown=""
    while IFS= read -r _line; do
        printf '%s\n' "$_line" >&5
        [ "$2" = quiet ] && continue
        case $_line in
            \[*/*\]*) ;;
            *) continue ;;
        esac
        _s=${_line#\[}
        _s=${_s%%\]*}
        _n=${_s%%/*}
        _m=${_s#*/}
        case $_n in '' | *[!0-9]*) continue ;; esac
        case $_m in '' | *[!0-9]* | 0) continue ;; esac
        [ "$_n" = 0 ] && continue
        # A re-run of CMake comes first with its own count; the build's
        # count then starts again.
        if [ "$_m" != "$_total" ]; then
            _total=$_m
            _last=-10
        fi
        _pct=$((_n * 100 / _m))
        if [ "$2" = tty ]; then
            printf '\r  %s: %3d%% (%d/%d)' "$3" "$_pct" "$_n" "$_m"
            _shown=1
        elif [ "$_pct" -ge $((_last + 10)) ] || [ "$_n" = "$_m" ]; then
            [ "$_pct" = "$_last" ] && continue
            printf '  %s: %d%% (%d/%d)\n' "$3" "$_pct" "$_n" "$_m"
            _last=$_pct
        fi
    done
    [ -n "$_shown" ] && printf '\n'
    exec 5>&-
    return 0
}

# build_run MODE LABEL LOG COMMAND...: runs COMMAND with its output appended
# to LOG and its progress on standard output (MODE "auto": in place on a
# terminal, a line every 10 per cent otherwise; "quiet": none). Returns
# COMMAND's exit status.
build_run() {
    _mode=$1
    _label=$2
    _log=$3
    shift 3
    if [ "$_mode" = auto ]; then
        if [ -t 1 ]; then _mode=tty; else _mode=lines; fi
    fi
    # The status travels on descriptor 4, the progress on 3 (standard output).
    { _rc=$( { { NINJA_STATUS='[%f/%t] ' "$@" 2>&1; echo $? >&4; } | build_progress "$_log" "$_mode" "$_label" >&3; } 4>&1 ); } 3>&1
    return "${_rc:-1}"
}

# build_errors LOG: the compiler's own error lines (file:line: error: ...),
# not the command lines that ran it; failing those, the linker's or ninja's.
build_errors() {
    _errors=$(grep -E '^[^[:space:]]+:[0-9]+(:[0-9]+)?: (fatal error|error):' "$1" | head -20)
    [ -n "$_errors" ] || _errors=$(grep -E 'error|undefined reference|^FAILED:' "$1" | grep -vE ' -c [^ ]+$| -o [^ ]+ ' | head -20)
    [ -n "$_errors" ] && printf '%s\n' "$_errors"
    return 0
}
