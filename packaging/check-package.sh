#!/usr/bin/env bash
# Checks the Debian package that `./dev package` built: its file list, its
# relations, and its contents unpacked as an installed tree
# (check-installed.sh).
#   packaging/check-package.sh PACKAGE.deb
set -euo pipefail
deb=${1:?usage: check-package.sh PACKAGE.deb}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ "$(dpkg-deb -f "$deb" Package)" = olvarn-corvisk ] || fail "$deb is not the olvarn-corvisk package"
listing=$(dpkg-deb -c "$deb")
for entry in ./usr/bin/corvisk ./usr/bin/corvisk-copy ./usr/bin/corvisk-dump ./usr/lib/olvarn-corvisk/corvisklink \
             ./usr/lib/olvarn-corvisk/libcorviskdevice.so ./usr/share/applications/olvarn-corvisk.desktop; do
  grep -q " $entry\( ->\|$\)" <<<"$listing" || fail "$deb does not hold $entry"
done
# Computed from what the programs link (dpkg-shlibdeps), plus the daemon.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in usbmuxd libimobiledevice6 libqt6widgets6 libc6; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
grep -qw fonts-noto-cjk <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "the package does not recommend fonts-noto-cjk"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$here/check-installed.sh" "$unpacked/usr" "$(dpkg-deb -f "$deb" Version)"
