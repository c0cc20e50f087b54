#!/usr/bin/env bash
# Reads every exported MusicXML document of a folder with libxml2's xmllint (XPath) as an
# independent reader and checks its values: every step is a letter A-G, every octave 0-9 and
# every number of a notation or direction spanner 1-6.
#   check-musicxml-values.sh FOLDER [DOCUMENT-PREFIX...]
# The documents named by a prefix (e.g. 34b) may hold octave -1: unpitched notes, imported as
# pitch 0, export as C in octave -1; they are listed.
set -euo pipefail
folder=$1
shift
shopt -s nullglob
files=("$folder"/*.xml)
if [ ${#files[@]} -eq 0 ]; then
  echo "no exported documents in $folder" >&2
  exit 1
fi
# Prints the nodes an XPath expression selects in a document; nothing when it selects none.
selected() {
  xmllint --nonet --xpath "$2" "$1" 2>/dev/null || true
}
failed=0
for file in "${files[@]}"; do
  name=$(basename "$file")
  unpitched=0
  for prefix in "$@"; do
    [[ $name == "$prefix"-* ]] && unpitched=1
  done
  bad=$(selected "$file" '//pitch/step[not(. = "A" or . = "B" or . = "C" or . = "D" or . = "E" or . = "F" or . = "G")]')
  [ -n "$bad" ] && { echo "$name: steps outside A-G: $bad"; failed=1; }
  if [ $unpitched = 1 ]; then
    bad=$(selected "$file" '//pitch/octave[not(. >= -1 and . <= 9)]')
    low=$(selected "$file" 'count(//pitch/octave[. = -1])')
    echo "$name: $low notes of pitch 0 (unpitched on import) in octave -1"
  else
    bad=$(selected "$file" '//pitch/octave[not(. >= 0 and . <= 9)]')
  fi
  [ -n "$bad" ] && { echo "$name: octaves outside 0-9: $bad"; failed=1; }
  bad=$(selected "$file" '(//notations//*[@number] | //direction-type/*[@number])[not(@number >= 1 and @number <= 6)]')
  [ -n "$bad" ] && { echo "$name: spanner numbers outside 1-6: $bad"; failed=1; }
done
[ $failed = 0 ] || exit 1
echo "${#files[@]} exported documents: steps A-G, octaves 0-9, spanner numbers 1-6"
