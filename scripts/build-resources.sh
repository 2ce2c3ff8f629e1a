#!/usr/bin/env bash
# Rebuilds resources/ (and the desktop icons) from the sources in assets/:
#   resources/Resources.zip      pictures, sounds and e_name.txt, encrypted with the archive
#                                password setting (TINTFEUD_ARCHIVE_PASSWORD, default as in
#                                CMakeLists.txt; it is read from the environment and never
#                                printed)
#   resources/Data/String*.txt   the string tables (loose: loaded before Data/<code> is a
#                                search path, and readable even when the archive is not)
#   resources/Data/<code>/       the title art with its subtitle in that language
#   resources/fonts/             the font and its licence (loose: a freely licensed font
#                                needs no protection, and with it loose the game still shows
#                                its texts when the archive cannot be opened)
#   resources/certs/cacert.pem   the certificate authorities this machine trusts (Debian's
#                                ca-certificates bundle), for TLS to the game server on devices
#                                without a certificate store of their own (loose: the network
#                                layer reads it as a file path, before and apart from the archive)
#   app/desktop/icons/           the application icon in the hicolor theme's sizes, which
#                                cmake --install puts beside the desktop entry
# The generated files are committed, so building and playing the game needs none of the
# tools below. This script is not run by CI.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian packages that the asset tools need (separate from scripts/setup.sh on purpose).
ASSET_PACKAGES=(python3 python3-numpy python3-fonttools librsvg2-bin sox lame fonts-noto-cjk ca-certificates)
missing=()
for p in "${ASSET_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Debian's interpreter, which has numpy and fontTools (a pyenv python on PATH may not).
PY=/usr/bin/python3
export TINTFEUD_ARCHIVE_PASSWORD="${TINTFEUD_ARCHIVE_PASSWORD:-Pk3#vQ9!}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zipdir="$work/zip"
mkdir -p "$zipdir/media" "$work/fonts"

echo "names"
$PY assets/names/make_names.py "$zipdir/e_name.txt"

echo "pictures"
$PY assets/pictures/draw_pictures.py "$work/pictures"
cp "$work"/pictures/*.png "$zipdir/"

echo "sounds"
$PY assets/sounds/make_sounds.py "$work/sounds"
lame --silent -m j -b 96 -q 2 "$work/sounds/music_theme.wav" "$zipdir/media/music_theme.mp3"
for s in click pop finish Downer01; do
  lame --silent -m m -b 64 -q 2 "$work/sounds/$s.wav" "$zipdir/media/$s.mp3"
done

echo "desktop icons"
$PY assets/desktop/make_icons.py "$work/icons" com.vexmoor.tintfeud
rm -rf app/desktop/icons.part
cp -r "$work/icons" app/desktop/icons.part
rm -rf app/desktop/icons
mv app/desktop/icons.part app/desktop/icons

echo "font"
$PY assets/font/make_font.py "$work/fonts/MF_Yayuan.otf" \
  assets/strings/StringEN.txt assets/strings/StringTC.txt assets/strings/StringJP.txt "$zipdir/e_name.txt"
licence="$work/fonts/LICENSE-MF_Yayuan.txt"
{
  echo "fonts/MF_Yayuan.otf is a subset of Noto Sans CJK TC Regular (Debian package"
  echo "fonts-noto-cjk), licensed under the SIL Open Font License 1.1 as set out below."
  echo
  cat /usr/share/doc/fonts-noto-cjk/copyright
} > "$licence"

echo "resources/"
# Everything is made and checked aside first. Games and test runs read resources/ while this
# runs (it is shared by every build of the tree): each file is then put in place by a rename
# within its folder, so a reader finds every file whole, old or new, and never missing.
stage="$work/resources"
mkdir -p "$stage/Data" "$stage/fonts" "$stage/certs"
for code in EN TC JP; do
  mkdir -p "$stage/Data/$code"
  cp "assets/strings/String$code.txt" "$stage/Data/"
  cp "$work/pictures/$code/logo.png" "$stage/Data/$code/logo.png"
done
cp "$work/fonts/MF_Yayuan.otf" "$licence" "$stage/fonts/"
CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt
grep -q "BEGIN CERTIFICATE" "$CA_BUNDLE" || { echo "no certificates in $CA_BUNDLE" >&2; exit 1; }
cp "$CA_BUNDLE" "$stage/certs/cacert.pem"
$PY assets/archive/make_archive.py "$zipdir" "$stage/Resources.zip"
$PY assets/check_resources.py "$stage"

(cd "$stage" && find . -type f) | while read -r f; do
  dest="resources/${f#./}"
  mkdir -p "$(dirname "$dest")"
  cp "$stage/$f" "$dest.part"
  mv -f "$dest.part" "$dest"
done
# Files the new set no longer has.
(cd resources && find Data fonts certs Resources.zip -type f 2>/dev/null) | while read -r f; do
  [ -e "$stage/$f" ] || rm -f "resources/$f"
done
