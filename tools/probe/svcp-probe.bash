# SPDX-License-Identifier: Apache-2.0
# bash completion for svcp-probe.  The options, which of them take a value and
# the --type names all come from the probe's own --help at completion time,
# so this file holds no second list of them.

_svcp_probe() {
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local help
    help=$("${COMP_WORDS[0]}" --help 2> /dev/null) || return 0
    # The option lines of --help, each cut to its options and value
    # ("  -j, --jobs N       threads ..." gives "-j, --jobs N").
    local heads line head
    heads=$(printf '%s\n' "$help" | sed -n 's/^  \(-[^ ].*\)$/\1/p' | sed 's/   *.*//')

    # The value of the option before: what its --help line calls it.
    if [[ $prev == -* && $cur != -* ]]; then
        local value=
        while IFS= read -r head; do
            [[ " ${head//,/ } " == *" $prev "* && $head =~ \ ([A-Z]+)$ ]] || continue
            value=${BASH_REMATCH[1]}
            line=$(printf '%s\n' "$help" | grep -F -- "  $head ")
            break
        done <<< "$heads"
        case $value in
        DIR)
            COMPREPLY=($(compgen -d -- "$cur"))
            return 0
            ;;
        FILE | LIST)
            COMPREPLY=($(compgen -f -- "$cur"))
            return 0
            ;;
        CLASSES)
            # "--fail-on CLASSES  exit 1 when found: a,b,c": one of them
            # after each comma
            local classes=${line##*: } done=
            [[ $cur == *,* ]] && done=${cur%,*},
            COMPREPLY=($(compgen -P "$done" -W "${classes//,/ }" -- "${cur##*,}"))
            compopt -o nospace 2> /dev/null
            return 0
            ;;
        NAME)
            # "--type NAME        the same, by codec name: h264, hevc, ..."
            local names=${line##*: }
            COMPREPLY=($(compgen -W "${names//,/ }" -- "$cur"))
            return 0
            ;;
        ?*)
            return 0 # a number or a FourCC: nothing to offer
            ;;
        esac
    fi
    if [[ $cur == -* ]]; then
        local words
        words=$(printf '%s\n' "$heads" | grep -oE -- '--?[A-Za-z][A-Za-z0-9-]*')
        COMPREPLY=($(compgen -W "$words" -- "$cur"))
        return 0
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -o bashdefault -F _svcp_probe svcp-probe
