# bash completion for facetab: a map file (or directory) first, then the
# option words; --help, -h and --version in place of the map.
_facetab()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    if [[ $COMP_CWORD -eq 1 ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--help -h --version' -- "$cur")
            return
        fi
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -X '!*.[mM][aA][pP]' -- "$cur"; compgen -d -- "$cur")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -W 'full hex all' -- "$cur")
}
complete -F _facetab facetab
