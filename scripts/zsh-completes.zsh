#!/usr/bin/env zsh
# Types LINE and a Tab into an interactive zsh that loads the completions in DIR, and
# succeeds when the terminal then shows EXPECTED (within 20 s).
#   zsh -f scripts/zsh-completes.zsh DIR LINE EXPECTED
zmodload zsh/zpty zsh/datetime
local dir=$1 line=$2 expected=$3 out all
zpty completing zsh -f -i
zpty -w completing "fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D; PS1='%% '"
zpty -w -n completing "$line"$'\t'
local deadline=$(( EPOCHREALTIME + 20 ))
while (( EPOCHREALTIME < deadline )) && [[ $all != *"$expected"* ]]; do
  zpty -r -t completing out && all+=$out || sleep 0.1
done
zpty -d completing
[[ $all == *"$expected"* ]]
