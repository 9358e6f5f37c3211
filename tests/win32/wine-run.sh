#!/usr/bin/env bash
# Runs a Windows test program under Wine with the build's private prefix.
# Used as CMake's cross-compiling emulator, so every test command of the
# windows preset goes through here. The prefix is made on first use.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${BONDPROFILE_WINEPREFIX:-$here/../../build/windows/wineprefix}}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
exec wine "$@"
