#!/usr/bin/env bash
# `hub run --editor --hot-reload`: the lobby script edited while the hub runs is reloaded into the live lobby.
set -uo pipefail
hub=$1
work=$2
rm -rf "$work"
mkdir -p "$work/appdata" "$work/cwd"
cp -r content/demo/FrameWork "$work/appdata/FrameWork"
lobby="$work/appdata/FrameWork/ResourceAsset/Lua/Lobby.lua.txt"
"$hub" paths make "$work/appdata/FrameWork/ResourceAssetZururi/Paths" > /dev/null || exit 1
cd "$work/cwd"
HUB_APPDATA="$work/appdata" "$hub" run --editor --hot-reload --data "$work/data" --cdn http://127.0.0.1:1 --fps 60 \
  --seconds 60 > "$work/out" 2>&1 &
pid=$!
wait_for() {
  for _ in $(seq 1 400); do
    grep -q "$1" "$work/out" && return 0
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
ok=1
wait_for 'lobby: heartbeat v1' || { echo "FAIL: no first heartbeat"; ok=0; }
if [ $ok = 1 ]; then
  # A broken edit is reported with the file's name and the lobby goes on.
  cp "$lobby" "$work/good.lua"
  printf 'function Lobby:HeartbeatText( return "v0" end\n' >> "$lobby"
  wait_for 'hot reload: Lua/Lobby.lua.txt: ' || { echo "FAIL: the broken edit was not reported"; ok=0; }
  cp "$work/good.lua" "$lobby"
  sed -i 's/return "v1"/return "v2"/' "$lobby"
  wait_for 'lobby: heartbeat v2' || { echo "FAIL: the edit did not reach the lobby"; ok=0; }
fi
kill $pid 2>/dev/null
wait $pid 2>/dev/null
cat "$work/out"
grep -q 'hub: hot reload watching ' "$work/out" || { echo "FAIL: no watch"; ok=0; }
grep -q '^.*hot reload: Lua.Lobby$' "$work/out" || { echo "FAIL: no reload line"; ok=0; }
[ -e "$work/cwd/Assets" ] && { echo "FAIL: a settings folder was created"; ok=0; }
[ $ok = 1 ] && echo "hot reload: ok"
