#!/usr/bin/env bash
# cmake --install into a prefix of this test, the installed tree checked
# (packaging/check-installed.sh), then corvisk-copy run through its link in
# bin/ against a simulated iPad in the installed program folder: the link
# must lead it to the connector and device library beside its target. The
# program folder is then read-only to the user who runs it (another user
# when this runs as the superuser), as an installed one is: what the run
# writes must land in that user's own folders.
#   install-test.sh BUILD_DIR WORK_DIR VERSION SIM_DEVICE_LIBRARY DEMO_DEVICE_MAKER
set -euo pipefail
build=$1 work=$2 version=$3 sim_library=$4 device_maker=$5
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
# Short, and open to the other user: an endpoint's path must fit a socket
# address, and the build tree may lie where only we can go.
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

status=0
"$here/../../packaging/check-installed.sh" "$prefix" "$version" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

program_dir=$prefix/lib/olvarn-corvisk
cp "$sim_library" "$program_dir/libcorviskdevice.so"
"$device_maker" "$program_dir" ipad >/dev/null
chmod -R a-w "$program_dir"
shipped=$(cd "$program_dir" && find . | sort)

user=$scratch/user
mkdir -p "$user/run"
chmod 700 "$user/run"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$user"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
listed=$(cd "$user" && HOME=$user XDG_CONFIG_HOME=$user/config XDG_CACHE_HOME=$user/cache CORVISK_RUNTIME_DIR=$user/run \
  "${as_user[@]}" "$prefix/bin/corvisk-copy" --list --wait 60 2>"$work/copy.err") || {
  echo "FAIL: bin/corvisk-copy --list through its link failed:" >&2
  cat "$work/copy.err" >&2
  exit 1
}
[ -n "$listed" ] || { echo "FAIL: bin/corvisk-copy --list listed no song of the simulated iPad" >&2; exit 1; }
echo "bin/corvisk-copy found its connector and device library: $(wc -l <<<"$listed") songs listed."
[ "$(cd "$program_dir" && find . | sort)" = "$shipped" ] || {
  echo "FAIL: the run wrote into the installed program folder" >&2
  exit 1
}
ls "$user/cache/olvarn-corvisk/"*.ant >/dev/null 2>&1 || {
  echo "FAIL: no database copy in the user's cache folder" >&2
  exit 1
}
echo "The run wrote only into the user's folders."
exit "$status"
