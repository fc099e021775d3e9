#!/usr/bin/env bash
# Installs the build into a temporary prefix, validates what desktops read
# from it, and builds the Debian package. Usage: validate-install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id=org.example.vema.Yazmira

cmake --install "$build" --prefix "$work/usr" >/dev/null
share=$work/usr/share
for f in "bin/yazmira" "share/applications/$id.desktop" "share/mime/packages/$id.xml" \
         "share/metainfo/$id.metainfo.xml" "share/icons/hicolor/scalable/apps/$id.svg" \
         "share/icons/hicolor/32x32/apps/$id.png" "share/icons/hicolor/128x128/apps/$id.png"; do
  [ -f "$work/usr/$f" ] || { echo "missing: $f"; exit 1; }
done

desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
xmllint --noout "$share/mime/packages/$id.xml"
# The MIME database must learn the type from our file alone.
update-mime-database "$share/mime"
grep -q 'x-yazmira-kpz' "$share/mime/globs2"
grep -q '\*\.kpz' "$share/mime/globs2"
for size in 32 128; do
  file "$share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "$size x $size"
done

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null 2>&1) \
  || { echo "cpack failed"; exit 1; }
deb=$(ls "$work"/deb/yazmira_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6printsupport6 libqt6svg6 qt6-qpa-plugins libc6; do
  grep -q "$lib" <<<"$depends" || { echo "the package does not depend on $lib"; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
grep -q './usr/bin/yazmira$' <<<"$contents"
grep -q "./usr/share/applications/$id.desktop" <<<"$contents"
echo "install tree and package: ok"
