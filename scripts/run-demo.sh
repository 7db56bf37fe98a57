#!/usr/bin/env bash
# The demo: packs content/demo with a newer resource version, serves it on 127.0.0.1 with `hub serve` and boots
# `hub run` against it with fresh data: report codes, the silent resource update, the reload, the lobby.
set -euo pipefail
BUILD=${1:-build}
hub="$BUILD/app/hub"
work="$BUILD/run-demo"
rm -rf "$work"
mkdir -p "$work"
cp -r content/demo/FrameWork "$work/src"
# The served lobby script differs from the built-in copy, so the first boot downloads it.
sed -i 's/Debug.Log("lobby: started")/Debug.Log("lobby: started (the copy from the resource update)")/' \
  "$work/src/ResourceAsset/Lua/Lobby.lua.txt"
"$hub" pack "$work/src" "$work/pack" > /dev/null
# Update settings of the platform: the installed application (version 1) is current.
printf 'forceAppUpdate\t1\nlatestAppVersion\t65537\nupdateAppTipsType\tAlways\n' > "$work/pack/server/Android_settings.txt"

"$hub" serve "$work/pack/server" --port 0 --peers > "$work/serve.out" 2> "$work/serve.log" &
server=$!
trap 'kill $server 2> /dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '^serving' "$work/serve.out" 2> /dev/null && break
  sleep 0.05
done
url=$(sed -n 's/^serving .* on \(http:[^ ]*\)$/\1/p' "$work/serve.out")
[ -n "$url" ] || { echo "run-demo: the content server did not start" >&2; exit 1; }
echo "== content server: $url"
# The echo peers of the socket demo, named by settings of the run.
tcp_peer=$(sed -n 's/^tcp peer //p' "$work/serve.out")
ws_peer=$(sed -n 's/^websocket peer //p' "$work/serve.out")
echo "== echo peers: tcp $tcp_peer, websocket $ws_peer"
printf 'demoTcpPeer\t%s\ndemoWebSocketPeer\t%s\n' "$tcp_peer" "$ws_peer" > "$work/settings.txt"
settings=()
if "$hub" run --help | grep -q -- '--settings'; then settings=(--settings "$work/settings.txt"); fi
"$hub" run --cdn "$url" --data "$work/data" --seconds 60 --answer yes "${settings[@]}"
echo "== requests the content server answered"
cat "$work/serve.log"
