#!/usr/bin/env bash
# Checks every MusicXML document the export tests kept against the MusicXML 1.1 DTD, offline,
# with libxml2's xmllint: validate-musicxml.sh FOLDER DTD-FOLDER
set -euo pipefail
folder=$1
dtd=$2
shopt -s nullglob
files=("$folder"/*.xml)
if [ ${#files[@]} -eq 0 ]; then
  echo "no exported documents in $folder" >&2
  exit 1
fi
export XML_CATALOG_FILES="$dtd/catalog.xml"
xmllint --noout --nonet --dtdvalid "$dtd/partwise.dtd" "${files[@]}"
echo "${#files[@]} exported documents are valid MusicXML 1.1"
