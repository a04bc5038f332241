# bash completion for facetab: a map file (or directory) first, then the
# option words not given yet, --output with a file name and --textures
# (any number of times) with a directory; --help, -h and --version in
# place of the map.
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
    # --textures DIR, and --textures=DIR, which bash splits at the '=' (the
    # '=' alone is the word being completed right after it is typed).
    if [[ $COMP_CWORD -gt 2 && ( $prev == --textures ||
          ( $prev == = && ${COMP_WORDS[COMP_CWORD-2]} == --textures ) ) ]]; then
        local dir=$cur
        [[ $dir == = ]] && dir=
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$dir")
        return
    fi
    local words=() word given
    for word in full hex all line --output; do
        for given in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
            [[ $given == "$word" || ( $word == --output && ( $given == -o || $given == --output=* ) ) ]] && continue 2
        done
        words+=("$word")
    done
    words+=(--textures)  # may be given again: a mod, then its base game
    mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
}
complete -F _facetab facetab
