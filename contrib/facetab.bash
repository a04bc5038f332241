# bash completion for facetab: a map file (or directory) first, then the
# option words not given yet and --output with a file name; --help, -h and
# --version in place of the map.
_facetab()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    if [[ $COMP_CWORD -eq 1 ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--help -h --version' -- "$cur")
            return
        fi
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -X '!*.[mM][aA][pP]' -- "$cur"; compgen -d -- "$cur")
        return
    fi
    if [[ $COMP_CWORD -gt 2 && ( $prev == --output || $prev == -o ) ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
    fi
    local words=() word given
    for word in full hex all line --output; do
        for given in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
            [[ $given == "$word" || ( $word == --output && ( $given == -o || $given == --output=* ) ) ]] && continue 2
        done
        words+=("$word")
    done
    mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
}
complete -F _facetab facetab
