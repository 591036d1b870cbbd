#!/bin/sh
# Prints palimar-cli's help together with every command's own help, in the shape
# help2man reads, so that one man page documents all commands:
#   palimar-cli-help.sh --help PATH/TO/palimar-cli
# The commands' usage lines follow the first as "or:" lines; each command then gets a
# section of its own ("*convert*"), whose "Options:" and "Arguments:" become
# subsections instead of the page's OPTIONS.
set -eu
[ "$1" = --help ] || { echo "usage: $0 --help PATH/TO/palimar-cli" >&2; exit 2; }
cli=$2

overview=$("$cli" --help)
commands=$(printf '%s\n' "$overview" | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || { echo "$0: no commands in '$cli --help'" >&2; exit 1; }

printf '%s\n' "$overview" | sed -n '1p'
for command in $commands; do
  "$cli" "$command" --help | sed -n '1s/^Usage: /   or: /p'
done
echo
printf '%s\n' "$overview" | sed -e '1d' -e "/^Run 'palimar-cli COMMAND --help'/d"
for command in $commands; do
  printf '\n*%s*\n' "$command"
  "$cli" "$command" --help | sed -e '1d' -e 's/^Options:/Options of '"$command"':/' \
                                 -e 's/^Arguments:/Arguments of '"$command"':/'
done
