#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it on this machine and uses the
# installed program and files the way a desktop does. Run as root (CI) or with sudo rights.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/env.sh
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORKEEP_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build
rm -f build/vorkeep_*.deb
(cd build && cpack >/dev/null)
deb=$(ls build/vorkeep_*.deb)
echo "== $deb"
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends|Recommends):'
lintian --fail-on error "$deb"

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -qq "./$deb" >/dev/null
echo "== installed files"
app_id=org.example.vorkeep
for f in /usr/bin/vorkeep /usr/bin/vorkeep-cli /usr/share/vorkeep/Vorkeep.html \
    /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml \
    /usr/share/mime/packages/vorkeep.xml /usr/share/icons/hicolor/scalable/apps/vorkeep.svg \
    /usr/share/icons/hicolor/48x48/apps/vorkeep.png /usr/share/man/man1/vorkeep.1.gz /usr/share/man/man1/vorkeep-cli.1.gz; do
    test -f "$f" || { echo "missing: $f"; exit 1; }
done
desktop-file-validate /usr/share/applications/$app_id.desktop
appstreamcli validate --no-net /usr/share/metainfo/$app_id.metainfo.xml

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== a backup and a restore with the installed command-line tool"
vorkeep-cli --help >/dev/null
mkdir -p "$work/project/src"
echo 'int main() { return 0; }' >"$work/project/src/main.c"
vorkeep-cli create "$work/some.pbf" --name Installed --folder "$work/project" >/dev/null
vorkeep-cli backup "$work/some.pbf" --description "From the package" >/dev/null
vorkeep-cli restore "$work/some.pbf" 0 --to "$work/restored" >/dev/null
cmp "$work/project/src/main.c" "$work/restored/src/main.c"

echo "== the desktop sees the file type of every user"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
type=$(xdg-mime query filetype "$work/some.pbf")
app=$(xdg-mime query default application/x-vorkeep-pbf)
echo "$work/some.pbf: $type, opened by $app"
[ "$type" = application/x-vorkeep-pbf ] && [ "$app" = "$app_id.desktop" ]
