#!/usr/bin/env bash
# check.sh SRC CORE_LIST: names, by file and line, each quoted #include under
# SRC that goes against the layering of its folders, and each include of a
# core file that reaches outside the core; fails if there is one.
# CORE_LIST holds the core library's files one a line, as CMake lists them:
# relative to SRC's parent folder, or absolute.
set -euo pipefail
src=$(realpath "$1")
root=$(dirname "$src")
core_list=$2

# What each folder may include besides itself. The folder is a path's first
# part, so platform/rtf is platform; main.cpp stands alone at the top.
declare -A may_include=(
  [main.cpp]="shell about editor protected platform"
  [shell]="about editor protected platform"
  [editor]="protected platform"
  [about]="platform"
  [protected]="platform"
  [platform]=""
)

declare -A core=()
while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  [[ $entry = /* ]] || entry=$root/$entry
  entry=$(realpath -m "$entry")
  # Anything the build adds (moc output) lies outside SRC and has no say.
  [[ $entry = "$src"/* ]] && core[${entry#"$src"/}]=1
done <"$core_list"
if [ ${#core[@]} -eq 0 ]; then
  echo "$core_list names no file under $src" >&2
  exit 2
fi

# The file under SRC an include names, as the compiler finds it (the
# including file's folder first, then SRC, the include folder), into
# `included`; nothing for a header from elsewhere, not ours to place.
resolve() {
  local file=$1 name=$2 own=$src found
  [[ $file = */* ]] && own=$src/${file%/*}
  included=
  for found in "$own/$name" "$src/$name"; do
    if [ -f "$found" ]; then
      [[ $found = */./* || $found = */../* ]] && found=$(realpath "$found")
      [[ $found = "$src"/* ]] && included=${found#"$src"/}
      return 0
    fi
  done
}

faults=0
fault() {
  echo "${src#"$root"/}/$1:$2: $3"
  faults=$((faults + 1))
}

while IFS= read -r hit; do
  path=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  [[ ${rest#*:} =~ \"([^\"]+)\" ]] || continue
  name=${BASH_REMATCH[1]}
  file=${path#"$src"/}
  resolve "$file" "$name"
  [ -n "$included" ] || continue

  from=${file%%/*}
  to=${included%%/*}
  if [ -z "${may_include[$from]+set}" ]; then
    fault "$file" "$line" "$from is not in the layering picture (includes $name)"
  elif [ "$to" != "$from" ] && [[ " ${may_include[$from]} " != *" $to "* ]]; then
    fault "$file" "$line" "$from may not include $to ($name)"
  fi
  if [ -n "${core[$file]-}" ] && [ -z "${core[$included]-}" ]; then
    fault "$file" "$line" "a core file includes $name, which is not in the core library"
  fi
done < <(grep -rnE --include='*.cpp' --include='*.h' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" | sort -t: -k1,1 -k2,2n)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the layering"
  exit 1
fi
echo "includes follow the layering (${#core[@]} core files)"
