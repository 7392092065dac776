#!/usr/bin/env bash
# cmake --install into a prefix of this test, the installed tree checked
# (packaging/check-installed.sh), then corvisk-copy run through its link in
# bin/ against a simulated iPad in the installed program folder: the link
# must lead it to the connector and device library beside its target.
#   install-test.sh BUILD_DIR WORK_DIR VERSION SIM_DEVICE_LIBRARY DEMO_DEVICE_MAKER
set -euo pipefail
build=$1 work=$2 version=$3 sim_library=$4 device_maker=$5
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

status=0
"$here/../../packaging/check-installed.sh" "$prefix" "$version" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

program_dir=$prefix/lib/olvarn-corvisk
cp "$sim_library" "$program_dir/libcorviskdevice.so"
"$device_maker" "$program_dir" ipad >/dev/null
# Short: an endpoint's path must fit a socket address.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
listed=$(CORVISK_RUNTIME_DIR=$runtime "$prefix/bin/corvisk-copy" --list --wait 60 2>"$work/copy.err") || {
  echo "FAIL: bin/corvisk-copy --list through its link failed:" >&2
  cat "$work/copy.err" >&2
  exit 1
}
[ -n "$listed" ] || { echo "FAIL: bin/corvisk-copy --list listed no song of the simulated iPad" >&2; exit 1; }
echo "bin/corvisk-copy found its connector and device library: $(wc -l <<<"$listed") songs listed."
exit "$status"
