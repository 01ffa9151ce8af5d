#!/usr/bin/env bash
# Exports generated scenes as glTF and checks that Blender's own glTF importer makes what
# the documents hold: mesh objects, triangles, materials, lights and cameras, counted once
# from the document (document_counts.py) and once from what Blender imported
# (blender_counts.py).
#
#   tools/gltf-check/check_blender.sh [BUILD]     BUILD defaults to "build"
#
# POLYGONS sets the size of the big scene (2000000 by default). Prints one line per scene
# and exits 1 when any scene does not match or any step fails.
set -euo pipefail

build=${1:-build}
polygons=${POLYGONS:-2000000}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
talvo=$build/talvo
scenegen=$build/tools/scenegen/scenegen

for tool in "$talvo" "$scenegen"; do
  [[ -x $tool ]] || { echo "check-blender: $tool is missing; build first" >&2; exit 1; }
done
command -v blender >/dev/null || { echo "check-blender: blender is not installed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failed=0

# check NAME SCENEGEN-ARGS... [-- IMPORT-ARGS...]: writes the scene, imports, exports and
# compares. Returns non-zero when a step fails or the counts differ.
check() {
  local name=$1
  shift
  local gen=() imp=()
  while (($#)) && [[ $1 != -- ]]; do gen+=("$1"); shift; done
  (($#)) && shift
  imp=("$@")
  local scene=$tmp/$name.TALVO doc=$tmp/$name.doc glb=$tmp/$name.glb log=$tmp/$name.log

  "$scenegen" "${gen[0]}" "$scene" "${gen[@]:1}" >"$log" 2>&1 ||
    { echo "$name: scenegen failed"; tail -n 20 "$log"; return 1; }
  "$talvo" --prefs "$tmp/prefs" --documents "$tmp/documents" import "$scene" --mode new "${imp[@]}" \
    -o "$doc" >"$log" 2>&1 || { echo "$name: import failed"; tail -n 20 "$log"; return 1; }
  "$talvo" export "$doc" "$glb" >"$log" 2>&1 || { echo "$name: export failed"; tail -n 20 "$log"; return 1; }

  local expected
  expected=$("$talvo" dump "$doc" --geometry | python3 "$here/document_counts.py") ||
    { echo "$name: counting the document failed"; return 1; }

  local start end actual
  start=$(date +%s.%N)
  blender -b --factory-startup --python-exit-code 1 --python "$here/blender_counts.py" -- "$glb" \
    >"$log" 2>&1 || { echo "$name: blender failed"; tail -n 20 "$log"; return 1; }
  end=$(date +%s.%N)
  actual=$(sed -n 's/^COUNTS //p' "$log")
  [[ -n $actual ]] || { echo "$name: blender printed no counts"; tail -n 20 "$log"; return 1; }
  local seconds
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')

  # Compared as JSON objects, so key order and spacing do not matter.
  if python3 -c 'import json, sys; sys.exit(json.loads(sys.argv[1]) != json.loads(sys.argv[2]))' \
    "$expected" "$actual"; then
    echo "$name: ok $actual (blender ${seconds} s)"
  else
    echo "$name: MISMATCH document $expected, blender $actual (blender ${seconds} s)"
    return 1
  fi
}

check example example -- --instances instances || failed=1
check kinds kinds -- --instances instances || failed=1
check big big --polygons "$polygons" || failed=1

exit "$failed"
