#!/usr/bin/env bash
# `hub run --seconds 2` whose lobby script never returns: the watchdog ends the process, before the per-call
# script deadline (raised to 600 s here) could, with a clear line and exit code 3.
set -uo pipefail
hub=$1
work=$2
rm -rf "$work"
mkdir -p "$work/appdata"
cp -r content/demo/FrameWork "$work/src"
sed -i 's/Debug.Log("lobby: started")/Debug.Log("lobby: started, looping forever") while true do end/' \
  "$work/src/ResourceAsset/Lua/Lobby.lua.txt"
"$hub" pack "$work/src" "$work/pack" --version 1_20261201T000000Z > /dev/null || exit 1
cp -r "$work/pack/BuiltinContent" "$work/appdata/BuiltinContent"
cp -r "$work/src" "$work/appdata/FrameWork"
printf 'scriptTimeoutSeconds\t600\n' > "$work/settings.txt"
HUB_APPDATA="$work/appdata" "$hub" run --data "$work/data" --settings "$work/settings.txt" --cdn http://127.0.0.1:1 --fps 1000 --seconds 2 > "$work/out" 2>&1
code=$?
cat "$work/out"
grep -q 'lobby: started, looping forever' "$work/out" || { echo "FAIL: the lobby did not start"; exit 1; }
grep -q '^hub: watchdog: the run did not stop at its limit of 2 s' "$work/out" || { echo "FAIL: no watchdog line"; exit 1; }
! grep -q 'script timed out' "$work/out" || { echo "FAIL: the script deadline ended the call"; exit 1; }
[ "$code" -eq 3 ] || { echo "FAIL: exit code $code, expected 3"; exit 1; }
echo "the watchdog ended the run"
