#!/usr/bin/env bash
# Checks an installed tree (cmake --install, or the Debian package unpacked):
# the layout, each program's --version, the desktop entry, the metainfo and
# the manual pages, with the validators the desktop trusts.
#   packaging/check-installed.sh PREFIX VERSION
# Exit status: 0 all good, 1 something wrong (each said on stderr), 77 all
# good but a validator missing, so not everything was checked.
set -uo pipefail

prefix=${1:?usage: check-installed.sh PREFIX VERSION}
version=${2:?usage: check-installed.sh PREFIX VERSION}
program_dir=$prefix/lib/olvarn-corvisk
share=$prefix/share
failures=0
missing_tools=()

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

have() {
  command -v "$1" >/dev/null && return 0
  missing_tools+=("$1 ($2)")
  return 1
}

# The layout: what must be there, and nothing else.
required=(
  bin/corvisk-dump
  lib/olvarn-corvisk/corvisk
  lib/olvarn-corvisk/corvisklink
  lib/olvarn-corvisk/corvisk-copy
  lib/olvarn-corvisk/libcorviskdevice.so
  lib/olvarn-corvisk/help/index.html
  share/applications/olvarn-corvisk.desktop
  share/icons/hicolor/scalable/apps/olvarn-corvisk.svg
  share/metainfo/olvarn-corvisk.metainfo.xml
  share/man/man1/corvisk-copy.1
  share/man/man1/corvisk-dump.1
  share/doc/olvarn-corvisk/CHANGELOG.md
  share/doc/olvarn-corvisk/copyright
)
for file in "${required[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in bin/corvisk-dump lib/olvarn-corvisk/{corvisk,corvisklink,corvisk-copy}; do
  [ -x "$prefix/$program" ] || fail "$program is not executable"
done
# Links, not copies: a copy in bin/ would look for the connector in bin/.
for program in corvisk corvisk-copy; do
  target=$(readlink "$prefix/bin/$program")
  [ "$target" = "../lib/olvarn-corvisk/$program" ] ||
    fail "bin/$program is not a relative link to the program folder (it is '${target:-no link}')"
done
allowed='^(bin/(corvisk|corvisk-copy|corvisk-dump)|lib/olvarn-corvisk/(corvisk|corvisklink|corvisk-copy|libcorviskdevice\.so|[a-z]+\.lng)|lib/olvarn-corvisk/help/.+\.(html|png)|share/applications/olvarn-corvisk\.desktop|share/icons/hicolor/scalable/apps/olvarn-corvisk\.svg|share/metainfo/olvarn-corvisk\.metainfo\.xml|share/man/man1/corvisk-(copy|dump)\.1|share/doc/olvarn-corvisk/(README\.md|CHANGELOG\.md|LICENSE|copyright))$'
unexpected=()
while IFS= read -r entry; do
  [[ $entry =~ $allowed ]] || unexpected+=("$entry")
done < <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
if [ ${#unexpected[@]} -gt 0 ]; then
  fail "installed but not meant to be (demo, tests, simulated devices?): ${unexpected[*]:0:5}$(
    [ ${#unexpected[@]} -le 5 ] || echo " and $((${#unexpected[@]} - 5)) more")"
fi
# The device library for real iPads, not the simulated one.
grep -q libimobiledevice "$program_dir/libcorviskdevice.so" ||
  fail "lib/olvarn-corvisk/libcorviskdevice.so is not the USB build (it does not use libimobiledevice)"

# One version everywhere.
for program in bin/corvisk bin/corvisk-copy bin/corvisk-dump lib/olvarn-corvisk/corvisklink; do
  said=$("$prefix/$program" --version 2>&1)
  [ "$said" = "$(basename "$program") $version" ] || fail "$program --version says '$said', not '$(basename "$program") $version'"
done
"$prefix/bin/corvisk" --help | grep -q -- --version || fail "corvisk --help does not answer without a window"
release=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$share/metainfo/olvarn-corvisk.metainfo.xml" | head -1)
[ "${release% *}" = "$version" ] || fail "the metainfo's newest release is '${release% *}', not $version"
changelog=$(grep -m1 '^## ' "$share/doc/olvarn-corvisk/CHANGELOG.md")
[ "$changelog" = "## $version — ${release#* }" ] ||
  fail "CHANGELOG.md starts with '$changelog', not '## $version — ${release#* }' (the version and the metainfo's date)"

# The desktop entry: valid, and naming what is installed.
desktop=$share/applications/olvarn-corvisk.desktop
if have desktop-file-validate desktop-file-utils; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses olvarn-corvisk.desktop"
fi
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -e "$prefix/bin/$exec_program" ] || fail "the desktop entry runs '$exec_program', which is not in bin/"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon '$icon' is not installed"
grep -q '^StartupWMClass=.' "$desktop" || fail "the desktop entry names no StartupWMClass"

# The metainfo: valid, and launching this desktop entry.
metainfo=$share/metainfo/olvarn-corvisk.metainfo.xml
if have appstreamcli appstream; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses olvarn-corvisk.metainfo.xml"
fi
grep -q '<launchable type="desktop-id">olvarn-corvisk.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch olvarn-corvisk.desktop"

# The manual pages: clean roff, and every option the program names.
for tool in corvisk-copy corvisk-dump; do
  page=$share/man/man1/$tool.1
  if have groff groff-base; then
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$tool.1 has roff warnings: $warnings"
  fi
  for option in $("$prefix/bin/$tool" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$(sed 's/-/\\\\-/g' <<<"$option")" "$page" || fail "$tool.1 does not describe $option"
  done
done

if [ "$failures" -gt 0 ]; then
  echo "$failures problem(s) in the installed tree $prefix" >&2
  exit 1
fi
if [ ${#missing_tools[@]} -gt 0 ]; then
  echo "Not validated, for want of: ${missing_tools[*]} (./dev installs them)" >&2
  exit 77
fi
echo "The installed tree $prefix is complete and valid."
