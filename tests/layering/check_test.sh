#!/usr/bin/env bash
# Runs the layering check on a tree of two files at a time: a file, and the
# header its second line includes; core files are listed as CMake would.
set -euo pipefail
check=$(dirname "$0")/check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
while read -r file header core expected; do
  [[ -z $file || $file = '#'* ]] && continue
  rm -rf "$work/src"
  mkdir -p "$work/src/$(dirname "$file")" "$work/src/$(dirname "$header")"
  : >"$work/src/$header"
  printf '#pragma once\n#include "%s"\n' "$header" >"$work/src/$file"
  [ "$core" = - ] && core=
  # Something core is always listed, so that only the case itself decides.
  printf 'src/%s\n' platform/listed.h ${core//,/ } >"$work/core.txt"
  if output=$(bash "$check" "$work/src" "$work/core.txt" 2>&1); then
    got=ok
  else
    got=fault
  fi
  # A fault is named by the file and line that make it.
  if [ "$got" = fault ] && [[ $output != *"src/$file:2: "* ]]; then
    got="fault elsewhere"
  fi
  if [ "$got" != "$expected" ]; then
    echo "FAILED: $file including $header (core: $core): expected $expected, got $got"
    echo "$output" | sed 's/^/    /'
    failed=$((failed + 1))
  fi
done <<'EOF'
# file                    header                   core files (,-separated)    expected
main.cpp                  shell/frame.h            -                           ok
shell/frame.cpp           editor/edit.h            -                           ok
shell/frame.cpp           about/about.h            -                           ok
editor/edit.cpp           protected/codec.h        -                           ok
about/about.cpp           platform/icon.h          -                           ok
protected/codec.cpp       platform/errors.h        -                           ok
editor/edit.cpp           editor/edit.h            -                           ok
platform/rtf/reader.cpp   platform/pieces.h        -                           ok
platform/pieces.cpp       platform/rtf/reader.h    -                           ok
platform/rtf/reader.cpp   platform/rtf/codepage.h  -                           ok
protected/open.cpp        editor/edit.h            -                           fault
protected/open.h          shell/frame.h            -                           fault
editor/edit.cpp           shell/frame.h            -                           fault
about/about.cpp           editor/edit.h            -                           fault
platform/rtf/reader.cpp   protected/codec.h        -                           fault
platform/richedit.cpp     about/about.h            -                           fault
shell/frame.cpp           main.cpp                 -                           fault
tools/shot.cpp            platform/icon.h          -                           fault
platform/rtf/reader.cpp   platform/pieces.h        platform/rtf/reader.cpp     fault
platform/rtf/reader.cpp   platform/pieces.h        platform/rtf/reader.cpp,platform/pieces.h  ok
protected/codec.cpp       platform/dialogs.h       protected/codec.cpp         fault
platform/pieces.cpp       platform/pieces.h        platform/pieces.h           ok
EOF

if [ "$failed" -gt 0 ]; then
  echo "$failed case(s) failed"
  exit 1
fi
echo "the layering check judges every case as expected"
