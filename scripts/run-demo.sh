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
# The ball-drop package's path files are made, not kept in the repository.
"$hub" paths make "$work/src/ResourceAssetZururi/Paths" > /dev/null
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
# The voice room server and speech gateway, with their demo app id, channel token and gateway credentials.
echo "== voice peers: $(sed -n 's/^voice room server //p' "$work/serve.out"), gateway $(sed -n 's/^speech gateway //p' "$work/serve.out")"
sed -n 's/^setting //p' "$work/serve.out" >> "$work/settings.txt"

# The object-storage peer (tests/support/s3peer) for the upload demo, and the run's settings file: storage
# settings and the peer's demo key pair (it goes to the protected store).
demo_key_id=DEMOACCESSKEYID000000001
demo_secret=demoSecretKey0123456789abcdef0
S3PEER_KEY_ID=$demo_key_id S3PEER_SECRET=$demo_secret node tests/support/s3peer/launch.js "$work/s3" hub-demo \
  > "$work/s3.out" 2> "$work/s3.log" &
s3=$!
trap 'kill $server $s3 2> /dev/null || true' EXIT
for _ in $(seq 200); do
  grep -q '^port' "$work/s3.out" 2> /dev/null && break
  sleep 0.05
done
s3port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$work/s3.out")
if [ -n "$s3port" ]; then
  echo "== storage peer: http://127.0.0.1:$s3port"
  printf '%s\t%s\n' uploadEndpoint "http://127.0.0.1:$s3port" uploadPathStyle true uploadBucketName hub-demo \
    uploadCDNUrl "http://127.0.0.1:$s3port/hub-demo" uploadUrl "http://127.0.0.1:$s3port/hub-demo" \
    uploadAccessKeyID "$demo_key_id" uploadAccessKeySecret "$demo_secret" >> "$work/settings.txt"
else
  echo "== storage peer did not start (scripts/deps.sh installs it): the upload demo will fail" >&2
fi
"$hub" run --cdn "$url" --data "$work/data" --seconds 60 --answer yes --settings "$work/settings.txt"
echo "== requests the content server answered"
cat "$work/serve.log"
