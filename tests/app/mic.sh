#!/bin/bash
# hub run --mic FILE: the lobby's voice demo joins the room of `hub serve --peers`, publishes a WAV microphone and
# hears the gateway's sentence; a file that cannot be read records silence and says so.
set -euo pipefail
hub=$1
dir=$2
rm -rf "$dir" && mkdir -p "$dir/serve"
/usr/bin/python3 -c '
import math, struct, sys, wave
w = wave.open(sys.argv[1], "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(16000)
w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 500 * i / 16000))) for i in range(24000)))
' "$dir/mic.wav"
"$hub" serve "$dir/serve" --port 0 --peers > "$dir/serve.out" 2> "$dir/serve.log" &
server=$!
trap 'kill $server 2> /dev/null || true' EXIT
for _ in $(seq 200); do
  grep -q '^serving' "$dir/serve.out" 2> /dev/null && break
  sleep 0.05
done
sed -n 's/^setting //p' "$dir/serve.out" > "$dir/settings.txt"
grep -q '^voiceRoomServer' "$dir/settings.txt" || { echo "mic: no voice peers"; exit 1; }
run() {  # mic file, output
  "$hub" run --data "$dir/data-$2" --cdn http://127.0.0.1:1 --seconds 40 --settings "$dir/settings.txt" --mic "$1" \
    > "$dir/$2.out" 2>&1
  grep -q 'lobby: voice heard: ' "$dir/$2.out" || { echo "mic: $2: no sentence heard"; cat "$dir/$2.out"; exit 1; }
}
run "$dir/mic.wav" wav
grep -q "voice: microphone $dir/mic.wav (24000 samples, looped)" "$dir/wav.out" || { echo "mic: the WAV is not the microphone"; exit 1; }
run "$dir/missing.wav" missing
grep -q "voice: cannot read the microphone file $dir/missing.wav, recording silence" "$dir/missing.out" ||
  { echo "mic: an unreadable file went unreported"; exit 1; }
echo "mic: ok"
