#!/bin/bash
# hub paths: make writes five package files that dump reads back as keeping the contract, the same for one
# seed; a file that does not decode exits 1 with the reason and offset.
set -euo pipefail
hub=$1
dir=$2
rm -rf "$dir" && mkdir -p "$dir"
"$hub" paths make "$dir/a" --seed 7
"$hub" paths make "$dir/b" --seed 7
for i in 1 2 3 4 5; do
  cmp "$dir/a/PathInfo$i.bytes" "$dir/b/PathInfo$i.bytes"
  "$hub" paths dump "$dir/a/PathInfo$i.bytes" | /usr/bin/python3 -c '
import json, sys
d = json.loads(sys.stdin.read())
assert list(d) == ["root", "value", "contract"], list(d)
assert d["root"] == "AllPathInfo" and d["contract"] == "ok", d["contract"]
v = d["value"]
assert len(v["gridLines"]) == 13 and all(len(g["lines"]) == 20 for g in v["gridLines"])
assert len(v["faceGridLines"]) == 4 and all(len(r) == 13 and all(len(g["lines"]) == 5 for g in r) for r in v["faceGridLines"])
for g in v["gridLines"]:
    for l in g["lines"]:
        pts = l["line"]
        assert 100 <= len(pts) <= 180 and pts[0][1] > pts[-1][1]
'
done
if cmp -s "$dir/a/PathInfo1.bytes" "$dir/a/PathInfo2.bytes"; then echo "files 1 and 2 are equal"; exit 1; fi
# A cut file: exit 1 and the reason on stderr.
head -c 2000 "$dir/a/PathInfo1.bytes" > "$dir/cut.bytes"
if "$hub" paths dump "$dir/cut.bytes" >/dev/null 2>"$dir/err"; then echo "a cut file decoded"; exit 1; fi
cat "$dir/err"
echo "paths: ok"
