#!/usr/bin/env bash
# End-to-end runs of bondprofile.exe under Wine, beside the stand-in host
# window (qxhost.exe) and with a stand-in plotter (fake_plotter.exe)
# registered the way the real plotter registers itself.
#
#   e2e.sh setup   --state DIR [--plotter EXE] [--host EXE]
#   e2e.sh case    --state DIR --program EXE --host EXE CASE_DIR
#   e2e.sh cleanup --state DIR
#   e2e.sh all     --program EXE --host EXE --plotter EXE [CASE_DIR...]
#
# A session is a private Wine prefix (mktemp -d) with its own Xvfb display and
# a persistent wineserver; every case of the session runs in it, one after the
# other (they share one desktop, so one host window at a time). CTest runs
# setup and cleanup as fixtures around the cases; "all" does the three steps
# itself, for all cases beside this script or the ones named.
#
# A case is a folder holding:
#   case.conf       shell variables, all optional:
#                     report=NAME       file of reports/ copied in as qx_pro.out
#                                       (none: the program starts in an empty folder)
#                     wavefunction=PATH wavefunction file (beside the case) copied in;
#                                       bondpath.exe, from the program's folder, then
#                                       writes qx_pro.out from it for the atoms in
#                                       bond="A B" (or with other arguments there:
#                                       bond="--all --output-dir bonds")
#                     run_in=SUBFOLDER  the program runs in this folder of the
#                                       bondpath.exe run, which the checks of
#                                       expect.files then look at (default: the
#                                       run's own folder)
#                     host=normal|hang|none
#                                       the host window reads its messages, never
#                                       reads them, or does not exist
#                     plotter_command=TEXT
#                                       default value of HKCR\DPLOT\shell\open\command
#                                       (empty: DPLOT is not registered)
#                     status=N          expected exit status (default 0)
#                     max_seconds=N     the run must end within this time (default 60)
#   dialog          the host's script for the dialog (see qxhost.cpp); the
#                   dialog must appear exactly when the case has a script
#   expect.log      the host's log, exactly ("PROG_FINISH" included); without
#                   it the host must have received nothing
#   expect.files    one check of the program's folder a line:
#                     exists NAME         the file exists and is not empty
#                     absent NAME         the file does not exist
#                     contains NAME TEXT  some line of the file contains TEXT
#                     crlf NAME           every line of the file ends in CR LF
#                     same NAME PATH      the file equals PATH (beside the case)
#                                         once its CR LF line ends read as LF
#                     column NAME FROM TO MAX
#                                         in the two-column data file NAME, every
#                                         row whose first number lies in FROM..TO has
#                                         a second number within -MAX..MAX; and
#                                         there is such a row
#                     only                nothing but qx_pro.out and the files of
#                                         the exists lines is in the folder
#   expect.dialog   lines the host's observation of the dialog must hold; a
#                   line starting with "!" must not be there
#   expect.plotter  lines the plotter's log must hold ("!": must not); without
#                   it no plotter may have been started
# In the expect files @RUN@ stands for the Windows path of the program's folder.
set -u

here=$(cd "$(dirname "$0")" && pwd)
skip=77

say() { printf '%s\n' "$*"; }
fail() {
    say "FAIL: $*"
    failed=1
}

# Unix path to the Windows path Wine gives it (drive Z: is the Unix root).
winpath() {
    local p
    p=$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")
    p=${p//\/\//\/}
    printf 'Z:%s' "${p//\//\\}"
}

have_tools() {
    local tool
    for tool in wine wineboot wineserver Xvfb timeout; do
        command -v "$tool" >/dev/null 2>&1 || {
            say "SKIP: $tool is not installed"
            return 1
        }
    done
}

# --- session ---------------------------------------------------------------

setup_session() {
    local state=$1 plotter=$2 host_program=$3
    have_tools || return $skip
    cleanup_session "$state" # a session left behind by an interrupted run
    rm -rf "$state"
    mkdir -p "$state/runs" || return 1
    local prefix
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/bondprofile-wine.XXXXXX") || return 1

    # The X server picks a free display and tells it on fd 3. Nothing started
    # here may keep the caller's output open (CTest waits for it), so every
    # background process writes to files.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display" \
        >"$state/xvfb.out" 2>&1 </dev/null &
    local xvfb_pid=$!
    local i
    for ((i = 0; i < 100; ++i)); do
        [ -s "$state/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$state/display" ]; then
        say "FAIL: Xvfb did not start"
        kill "$xvfb_pid" 2>/dev/null
        rm -rf "$prefix"
        return 1
    fi
    local display
    display=:$(tr -d '[:space:]' <"$state/display")
    {
        printf 'prefix=%q\n' "$prefix"
        printf 'display=%q\n' "$display"
        printf 'xvfb_pid=%q\n' "$xvfb_pid"
    } >"$state/session"

    use_session "$state" || return 1
    local started=$SECONDS
    wineboot -i >"$state/wineboot.out" 2>&1 </dev/null
    wineserver -p >"$state/wineserver.out" 2>&1 </dev/null
    # The registry files are written later by the server; the system folder
    # shows that the prefix is made.
    if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
        say "FAIL: wineboot did not make the prefix (see $state/wineboot.out)"
        return 1
    fi

    # The plotter where its installer puts it, and a decoy where a loader
    # that guessed at the first blank of an unquoted path would look.
    if [ -n "$plotter" ]; then
        local installed="$WINEPREFIX/drive_c/Program Files/DPLOT"
        mkdir -p "$installed" &&
            cp "$plotter" "$installed/dplot.exe" &&
            cp "$plotter" "$WINEPREFIX/drive_c/Program.exe" || return 1
    fi
    : >"$state/registered"

    # Wine ends its system processes whenever the last program of the prefix
    # ends, and starting them again costs seconds (sometimes ten) at the next
    # start. One idle program keeps them for the session.
    if [ -n "$host_program" ]; then
        wine "$host_program" --keep-alive 900 >"$state/keeper.out" 2>&1 </dev/null &
    fi
    say "session ready in $((SECONDS - started)) s: prefix $WINEPREFIX, display $DISPLAY"
}

use_session() {
    local state=$1
    [ -f "$state/session" ] || {
        say "SKIP: no Wine session in $state (run the setup step first)"
        return $skip
    }
    # shellcheck disable=SC1091
    . "$state/session"
    export WINEPREFIX=$prefix DISPLAY=$display
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

cleanup_session() {
    local state=$1
    [ -f "$state/session" ] || return 0
    use_session "$state"
    wineserver -k >/dev/null 2>&1
    # Only our X server: after a reboot the number may belong to another.
    [ "$(cat "/proc/$xvfb_pid/comm" 2>/dev/null)" = Xvfb ] && kill "$xvfb_pid"
    case $WINEPREFIX in
    */bondprofile-wine.*) rm -rf "$WINEPREFIX" ;;
    esac
    rm -f "$state/session"
}

# Registers the plotter command (empty: removes the registration). The
# registry is only touched when the command differs from the last case's.
register_plotter() {
    local state=$1 command=$2
    [ "$(cat "$state/registered")" = "$command" ] && return 0
    local reg="$state/plotter.reg" value
    value=${command//\\/\\\\}
    value=${value//\"/\\\"}
    {
        printf 'REGEDIT4\r\n\r\n[-HKEY_CLASSES_ROOT\\DPLOT]\r\n\r\n'
        if [ -n "$command" ]; then
            printf '[HKEY_CLASSES_ROOT\\DPLOT\\shell\\open\\command]\r\n@="%s"\r\n' "$value"
        fi
    } >"$reg"
    wine regedit /s "$(winpath "$reg")" >"$state/regedit.out" 2>&1 </dev/null
    printf '%s' "$command" >"$state/registered"
}

# --- one case --------------------------------------------------------------

# Lines of an expect file that must (or, with "!", must not) be in a file.
check_lines() {
    local expect=$1 actual=$2 what=$3 line
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line//@RUN@/$run_win}
        [ -z "$line" ] && continue
        if [ "${line:0:1}" = "!" ]; then
            grep -qxF -- "${line:1}" "$actual" 2>/dev/null && fail "$what holds '${line:1}'"
        else
            grep -qxF -- "$line" "$actual" 2>/dev/null || fail "$what lacks '$line'"
        fi
    done <"$expect"
}

check_files() {
    local expect=$1 kind name text
    local -a listed=(qx_pro.out)
    while read -r kind name text || [ -n "$kind" ]; do
        case $kind in
        '' | '#'*) ;;
        exists)
            listed+=("$name")
            [ -s "$work/$name" ] || fail "$name is missing or empty"
            ;;
        absent) [ -e "$work/$name" ] && fail "$name should not exist" ;;
        contains) grep -qF -- "$text" "$work/$name" 2>/dev/null || fail "$name lacks '$text'" ;;
        crlf)
            if [ ! -s "$work/$name" ] || grep -q $'[^\r]$' "$work/$name" ||
                grep -qx '' "$work/$name" || [ "$(tail -c 1 "$work/$name" | od -An -tx1)" != " 0a" ]; then
                fail "$name has a line not ended by CR LF"
            fi
            ;;
        same)
            if ! tr -d '\r' <"$work/$name" | cmp -s - "$case_dir/$text"; then
                fail "$name differs from $text"
            fi
            ;;
        column)
            local from to max
            read -r from to max <<<"$text"
            awk -v a="$from" -v b="$to" -v m="$max" '
                NR > 1 && $1 + 0 >= a + 0 && $1 + 0 <= b + 0 {
                    seen = 1; v = $2 + 0; if (v > m + 0 || v < -m) bad = 1 }
                END { exit !(seen && !bad) }' <(tr -d '\r' <"$work/$name") ||
                fail "$name has a value beyond $max between $from and $to (or no row there)"
            ;;
        only)
            local f found
            for f in "$work"/* "$work"/.[!.]*; do
                [ -e "$f" ] || continue
                found=0
                for name in "${listed[@]}"; do
                    [ "${f##*/}" = "$name" ] && found=1
                done
                [ $found = 1 ] || fail "unexpected file ${f##*/}"
            done
            ;;
        *) fail "unknown check '$kind' in $expect" ;;
        esac
    done <"$expect"
}

# Milliseconds since the last call, for the time line of a case.
lap() {
    local now=${EPOCHREALTIME/[.,]/}
    laps+="$1 $(((now - ${last_lap:-$now}) / 1000)) ms, "
    last_lap=$now
}

wait_for() { # FILE SECONDS [LINE]: until the file exists (and holds LINE)
    local i
    for ((i = 0; i < $2 * 10; ++i)); do
        if [ -e "$1" ] && { [ $# -lt 3 ] || grep -qxF -- "$3" "$1"; }; then return 0; fi
        sleep 0.1
    done
    return 1
}

run_case() {
    local state=$1 program=$2 host_program=$3 case_dir=$4
    local name
    name=$(basename "$case_dir")
    failed=0

    # The settings of case.conf, with their defaults.
    local report=none host=normal plotter_command='' status=0 max_seconds=60
    local wavefunction='' bond='' run_in=''
    [ -f "$case_dir/case.conf" ] || {
        say "FAIL: $case_dir/case.conf is missing"
        return 1
    }
    # shellcheck disable=SC1091
    . "$case_dir/case.conf"

    laps='' last_lap=''
    lap start
    local run="$state/runs/$name"
    work="$run/work"
    rm -rf "$run"
    mkdir -p "$work" || return 1
    run_win=$(winpath "$work")
    if [ "$report" != none ]; then
        cp "$here/reports/$report" "$work/qx_pro.out" || return 1
    fi
    if [ -n "$wavefunction" ]; then
        local wf_name
        wf_name=$(basename "$wavefunction")
        cp "$case_dir/$wavefunction" "$work/" || return 1
        # shellcheck disable=SC2086
        if ! (cd "$work" && exec timeout -k 5 60 wine "$(dirname "$program")/bondpath.exe" \
            "$wf_name" $bond >"$run/bondpath.out" 2>&1 </dev/null); then
            say "FAIL: bondpath.exe failed: $(cat "$run/bondpath.out")"
            return 1
        fi
        rm -f "$work/$wf_name"
    fi
    if [ -n "$run_in" ]; then
        work="$work/$run_in"
        [ -d "$work" ] || {
            say "FAIL: no folder $run_in after bondpath.exe: $(cat "$run/bondpath.out")"
            return 1
        }
        run_win=$(winpath "$work")
    fi
    register_plotter "$state" "$plotter_command"
    rm -f "$run/plotter.log"
    export BONDPROFILE_PLOTTER_LOG
    BONDPROFILE_PLOTTER_LOG=$(winpath "$run/plotter.log")

    lap prepare
    local host_pid=''
    if [ "$host" != none ]; then
        local -a args=("$(winpath "$run/host.log")" --observe "$(winpath "$run/dialog.seen")"
            --lifetime $((max_seconds + 30)))
        [ -f "$case_dir/dialog" ] && args+=(--script "$(winpath "$case_dir/dialog")")
        [ "$host" = hang ] && args+=(--hang)
        wine "$host_program" "${args[@]}" >"$run/host.out" 2>&1 </dev/null &
        host_pid=$!
        if ! wait_for "$run/host.log" 30; then
            say "FAIL: the host window did not come up"
            kill "$host_pid" 2>/dev/null
            return 1
        fi
    fi

    lap host
    local started=$SECONDS got
    (cd "$work" && exec timeout -k 5 "$max_seconds" wine "$program" >"$run/program.out" 2>&1 </dev/null)
    got=$?
    if [ $got = 124 ] || [ $got = 137 ]; then
        fail "the run did not end within $max_seconds s"
    elif [ $((SECONDS - started)) -gt "$max_seconds" ]; then
        fail "the run took more than $max_seconds s"
    elif [ "$got" != "$status" ]; then
        fail "exit status $got, expected $status"
    fi

    lap run
    if [ -n "$host_pid" ]; then
        # A host that got "PROG_FINISH" quits by itself; any other is ended.
        local i
        for ((i = 0; i < 50; ++i)); do
            kill -0 "$host_pid" 2>/dev/null || break
            [ "$host" = hang ] && break
            sleep 0.1
        done
        kill "$host_pid" 2>/dev/null
        wait "$host_pid" 2>/dev/null
    fi

    if [ -f "$case_dir/expect.log" ]; then
        if ! diff -u "$case_dir/expect.log" "$run/host.log" >"$run/log.diff"; then
            fail "host log differs from expect.log:"
            cat "$run/log.diff"
        fi
        [ "$(tail -n 1 "$run/host.log")" = PROG_FINISH ] || fail "PROG_FINISH is not the last line"
        [ "$(grep -cxF PROG_FINISH "$run/host.log")" = 1 ] || fail "PROG_FINISH is not there once"
    elif [ -s "$run/host.log" ]; then
        fail "the host received lines, none expected"
    fi

    [ -f "$case_dir/expect.files" ] && check_files "$case_dir/expect.files"

    if [ -f "$case_dir/expect.dialog" ]; then
        if [ -f "$run/dialog.seen" ]; then
            check_lines "$case_dir/expect.dialog" "$run/dialog.seen" "the dialog"
        else
            fail "the host saw no dialog"
        fi
    elif [ -f "$case_dir/dialog" ] && [ ! -f "$run/dialog.seen" ]; then
        fail "the host saw no dialog"
    elif [ ! -f "$case_dir/dialog" ] && [ -f "$run/dialog.seen" ]; then
        fail "a dialog appeared, none expected"
    fi

    if [ -f "$case_dir/expect.plotter" ]; then
        # The program does not wait for the plotter.
        if wait_for "$run/plotter.log" 15 end; then
            check_lines "$case_dir/expect.plotter" "$run/plotter.log" "the plotter log"
        else
            fail "the plotter did not run"
        fi
    elif [ -n "$plotter_command" ]; then
        sleep 1.5
        [ -e "$run/plotter.log" ] && fail "a plotter was started"
    fi

    lap checks
    laps=${laps#start 0 ms, }
    if [ $failed = 0 ]; then
        say "PASS: $name (status $got; ${laps%, })"
    else
        say "--- $name: host log ---"
        cat "$run/host.log" 2>/dev/null
        say "--- dialog seen ---"
        cat "$run/dialog.seen" 2>/dev/null
        say "--- plotter log ---"
        cat "$run/plotter.log" 2>/dev/null
        say "--- folder ---"
        ls -la "$work"
    fi
    return $failed
}

# --- command line ----------------------------------------------------------

mode=${1:-}
shift || true
state='' program='' host_exe='' plotter=''
cases=()
while [ $# -gt 0 ]; do
    case $1 in
    --state) state=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --host) host_exe=$2; shift 2 ;;
    --plotter) plotter=$2; shift 2 ;;
    -*) say "unknown option $1"; exit 2 ;;
    *) cases+=("$1"); shift ;;
    esac
done

case $mode in
setup)
    setup_session "$state" "$plotter" "$host_exe"
    ;;
case)
    use_session "$state" || exit $?
    [ ${#cases[@]} = 1 ] || { say "one case folder expected"; exit 2; }
    run_case "$state" "$program" "$host_exe" "${cases[0]}"
    ;;
cleanup)
    cleanup_session "$state"
    ;;
all)
    state=$(mktemp -d "${TMPDIR:-/tmp}/bondprofile-e2e.XXXXXX")
    trap 'cleanup_session "$state"' EXIT
    setup_session "$state" "$plotter" "$host_exe" || exit $?
    [ ${#cases[@]} = 0 ] && cases=("$here"/cases/*/)
    total=0 bad=0
    for c in "${cases[@]}"; do
        total=$((total + 1))
        run_case "$state" "$program" "$host_exe" "${c%/}" || bad=$((bad + 1))
    done
    if [ $bad = 0 ]; then
        say "all $total cases passed"
        trap - EXIT
        cleanup_session "$state"
        rm -rf "$state"
    else
        say "$bad of $total cases failed (runs kept in $state/runs)"
        exit 1
    fi
    ;;
*)
    sed -n '2,10p' "$0"
    exit 2
    ;;
esac
