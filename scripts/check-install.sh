#!/usr/bin/env bash
# Checks what Palimar installs, for each configured build folder named (default build/):
# installs into a staging folder and validates the desktop entry, the AppStream metainfo,
# the man pages and the completions, then makes the Debian package and runs lintian on it.
# The window's files are checked when the build has the window.
#   scripts/check-install.sh [BUILD_DIR...]
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0
fail() { echo "check-install: $build: $*" >&2; failed=1; }

check_programs() {
  local usr=$1 program
  for program in palimar-cli palimar-panel; do
    [[ -x $usr/bin/$program ]] || fail "$program is not installed"
  done
  grep -q '^ExecStart=/usr/bin/palimar-cli ' "$usr/lib/systemd/user/palimar-frame.service" ||
    fail "no systemd user unit starting /usr/bin/palimar-cli"
}

check_desktop_files() {
  local usr=$1 size icon
  desktop-file-validate "$usr/share/applications/org.palimar.Palimar.desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$usr/share/metainfo/org.palimar.Palimar.metainfo.xml" || fail "metainfo"
  for size in 48 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/org.palimar.Palimar.png
    file "$icon" | grep -q "PNG image data, $size x $size," || fail "no $size x $size icon"
  done
}

# Every program has a man page, and every man page renders without a warning.
check_man_pages() {
  local usr=$1 program page warnings
  for program in "$usr"/bin/*; do
    [[ -f $usr/share/man/man1/${program##*/}.1.gz ]] || fail "${program##*/} has no man page"
  done
  for page in "$usr"/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "${page##*/}: $warnings"
  done
}

# Both completions load and complete a command.
check_completions() {
  local usr=$1 script offered
  script=$usr/share/bash-completion/completions/palimar-cli
  bash -n "$script" || fail "the bash completion does not parse"
  offered=$(bash -c 'source "$1"; COMP_WORDS=(palimar-cli con); COMP_CWORD=1; _palimar_cli
                     echo "${COMPREPLY[*]}"' _ "$script")
  [[ $offered == convert ]] || fail "bash completes 'palimar-cli con' to '$offered', not 'convert'"
  offered=$(bash -c 'source "$1"; COMP_WORDS=(palimar-cli run --order ""); COMP_CWORD=3; _palimar_cli
                     echo "${COMPREPLY[*]}"' _ "$script")
  [[ $offered == 'name date shuffle' ]] || fail "bash offers '$offered' for run --order"
  zsh -n "$usr/share/zsh/vendor-completions/_palimar-cli" || fail "the zsh completion does not parse"
  zsh -f scripts/zsh-completes.zsh "$usr/share/zsh/vendor-completions" 'palimar-cli con' 'palimar-cli convert' ||
    fail "zsh does not complete 'palimar-cli con' to convert"
  zsh -f scripts/zsh-completes.zsh "$usr/share/zsh/vendor-completions" 'palimar-cli sta' 'palimar-cli status' ||
    fail "zsh does not complete 'palimar-cli sta' to status"
}

# lintian's warnings fail too, but one: the archive's rule that a first upload closes
# the bug announcing the package; this package is not uploaded to Debian.
check_package() {
  local build=$1 deb
  rm -f "$build"/palimar_*.deb
  cmake --build "$build" --target package >/dev/null
  deb=$(echo "$build"/palimar_*.deb)
  [[ -f $deb ]] || { fail "no Debian package"; return; }
  lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" || fail "lintian"
}

check_build() {
  local build=$1 stage
  stage=$(mktemp -d)
  cmake --build "$build"
  DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
  check_programs "$stage/usr"
  [[ ! -e $stage/usr/bin/palimar ]] || check_desktop_files "$stage/usr"
  check_man_pages "$stage/usr"
  check_completions "$stage/usr"
  rm -rf "$stage"
  check_package "$build"
}

builds=("$@")
((${#builds[@]})) || builds=(build)
for build in "${builds[@]}"; do
  echo "check-install: checking $build" >&2
  check_build "$build"
done
((failed == 0)) || exit 1
echo "check-install: all install checks passed"
