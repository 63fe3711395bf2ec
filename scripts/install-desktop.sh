#!/usr/bin/env bash
# Registers an installed Quorta program folder with the desktop for the
# current user: the menu entry (started with the folder's program), its icon,
# and the MIME types of the program's files, so that file managers offer
# Quorta for data files and recordings.
#
# Usage: scripts/install-desktop.sh [program folder]   (default: the current folder)
# The folder is what `cmake --install <build> --prefix <folder>` made. Files go
# to $XDG_DATA_HOME (default ~/.local/share): applications/quorta.desktop and
# mime/packages/quorta.xml; the MIME and desktop databases are refreshed when
# their tools are present.
set -euo pipefail

if [[ ! -d "${1:-.}" ]]; then
  echo "install-desktop: ${1:-.} is no folder; give the installed program folder" >&2
  exit 2
fi
folder=$(cd "${1:-.}" && pwd)
program="$folder/Quorta"
for needed in "$program" "$folder/quorta.desktop" "$folder/quorta-mime.xml"; do
  if [[ ! -e "$needed" ]]; then
    echo "install-desktop: $needed is missing; give the installed program folder" >&2
    exit 2
  fi
done
# The desktop entry quotes the program's path; these characters would need
# escapes that not every desktop reads alike.
if [[ "$folder" == *[\"\`\$\\]* || "$folder" == *$'\n'* ]]; then
  echo "install-desktop: the folder name holds a quote, backquote, dollar, backslash or line end: $folder" >&2
  exit 2
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/mime/packages"

entry="$data/applications/quorta.desktop"
while IFS= read -r line || [[ -n "$line" ]]; do
  case "$line" in
    Exec=Quorta*) printf 'Exec="%s"%s\n' "$program" "${line#Exec=Quorta}" ;;
    Icon=quorta) printf 'Icon=%s\n' "$folder/quorta.svg" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$folder/quorta.desktop" >"$entry.tmp"
mv "$entry.tmp" "$entry"
cp "$folder/quorta-mime.xml" "$data/mime/packages/quorta.xml"

if command -v update-mime-database >/dev/null; then update-mime-database "$data/mime"; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$data/applications"; fi
echo "install-desktop: registered $program ($entry)"
