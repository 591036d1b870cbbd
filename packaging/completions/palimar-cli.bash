# bash completion for palimar-cli                          -*- shell-script -*-
# Completes the commands, each command's options, the values of the options that take
# a fixed set (several for --dither, comma-separated) and file names where a file goes.

_palimar_cli_options()
{
    local common='--help --help-all'
    case $1 in
        convert)
            echo "$common -o --output --fit --no-exif-orientation --background --dither --bw" \
                 "--listing --listing-halves --preview --seed --send --colour --palette --tone" ;;
        send)
            echo "$common --host --view --view2 --no-erase --no-show" ;;
        run)
            echo "$common --photo-id --every --at --quiet --folder --order --config --host" \
                 "--photo-base --dither --cycles --max-ids --max-download-mib --with-white" \
                 "--no-exif-orientation --colour --palette --tone" ;;
        status)
            echo "$common" ;;
    esac
}

# Files, narrowed to the names matching the extended glob $2 (directories always pass).
_palimar_cli_files()
{
    local IFS=$'\n' pattern=${2:-'*'}
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$1"))
    COMPREPLY+=($(shopt -s extglob nocasematch
                  compgen -f -X "!$pattern" -- "$1" | while read -r f; do
                      [[ -d $f ]] || printf '%s\n' "$f"
                  done))
}

# The next name for the comma-separated --dither list: what was typed up to the last
# comma stays, the names not yet in the list are offered after it ("none" only alone).
_palimar_cli_dither()
{
    local current=$1 done_part='' name
    [[ $current == *,* ]] && done_part=${current%,*},
    local last=${current##*,} names=() choices='floyd-steinberg riemersma ordered random'
    [[ -n $done_part ]] || choices+=' none'
    for name in $choices; do
        [[ ,$done_part == *,$name,* ]] || names+=("$done_part$name")
    done
    compopt -o nospace 2>/dev/null
    COMPREPLY=($(compgen -W "${names[*]}" -- "$done_part$last"))
}

_palimar_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()

    # --option=value is split by readline at '='.
    if [[ $cur == = ]]; then
        cur=''
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W 'convert send run status --help' -- "$cur"))
        return
    fi
    local command=${COMP_WORDS[1]}

    case $prev in
        -o|--output|--listing) _palimar_cli_files "$cur"; return ;;
        --preview) _palimar_cli_files "$cur" '*.png'; return ;;
        --dither) _palimar_cli_dither "$cur"; return ;;
        --folder) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --config) _palimar_cli_files "$cur"; return ;;
        --order) COMPREPLY=($(compgen -W 'name date shuffle' -- "$cur")); return ;;
        --listing-halves) COMPREPLY=($(compgen -W 'left both' -- "$cur")); return ;;
        --colour) COMPREPLY=($(compgen -W 'exact panel' -- "$cur")); return ;;
        --tone) COMPREPLY=($(compgen -W 'auto percentiles off' -- "$cur")); return ;;
        --palette)
            COMPREPLY=($(compgen -W 'nominal measured' -- "$cur"))
            _palimar_cli_files "$cur"
            return ;;
        --background|--host|--send|--photo-base|--seed|--photo-id|--every|--at|--quiet|--cycles|--max-ids|--max-download-mib)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_palimar_cli_options "$command")" -- "$cur"))
        return
    fi
    case $command in
        convert) _palimar_cli_files "$cur" '*.@(bmp|jpg|jpeg|png|gif|tif|tiff|webp|svg|ico|heic|heif|avif)' ;;
        send) _palimar_cli_files "$cur" ;;
    esac
}

complete -F _palimar_cli palimar-cli
