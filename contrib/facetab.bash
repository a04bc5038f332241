# bash completion for facetab: --output or -o and --report with a file name and
# --textures (any number of times) with a directory, before or after the
# map; the map file (or directory) first, then further maps and the option
# words not given yet; after --, no word is taken for an option, and the
# next one is the map whatever it starts with; --help, -h and --version in
# place of the map.
_facetab()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    # What the words before the current one are: the name an option
    # expects (a file or a directory), whether the '=' of --output=FILE or
    # --textures=DIR may follow (bash splits such a word at the '='),
    # whether -- was given, whether the map was, and the words after it.
    local i word expect= equals= ended= map= table= report= given=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $expect ]]; then
            if [[ $word == = && -n $equals ]]; then
                equals=
            else
                expect= equals=
            fi
            continue
        fi
        if [[ -z $ended ]]; then
            case $word in
            --) ended=1; continue ;;
            -o) expect=file table=1; continue ;;
            --output) expect=file equals=1 table=1; continue ;;
            --textures) expect=dir equals=1; continue ;;
            --report) expect=file equals=1 report=1; continue ;;
            --output=*) table=1; continue ;;
            --report=*) report=1; continue ;;
            --textures=*) continue ;;
            esac
        fi
        if [[ -z $map ]]; then
            map=1
        else
            given+=("$word")
        fi
    done
    if [[ -n $expect ]]; then
        local name=$cur
        [[ $name == = && -n $equals ]] && name=  # right after the '='
        compopt -o filenames 2>/dev/null
        if [[ $expect == dir ]]; then
            mapfile -t COMPREPLY < <(compgen -d -- "$name")
        else
            mapfile -t COMPREPLY < <(compgen -f -- "$name")
        fi
        return
    fi
    local options=()
    if [[ -z $ended ]]; then
        [[ -z $table ]] && options+=(--output -o)
        [[ -z $report ]] && options+=(--report)
        options+=(--textures)  # may be given again: a mod, then its base game
    fi
    if [[ -z $map ]]; then
        if [[ -z $ended && $cur == -* ]]; then
            ((COMP_CWORD == 1)) && options+=(--help -h --version)
            mapfile -t COMPREPLY < <(compgen -W "${options[*]} --" -- "$cur")
            return
        fi
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -X '!*.[mM][aA][pP]' -- "$cur"; compgen -d -- "$cur")
        return
    fi
    local words=()
    for word in full hex all line entity check; do
        for i in "${given[@]}"; do
            [[ $i == "$word" ]] && continue 2
        done
        words+=("$word")
    done
    # The option words, the options, and further maps.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -W "${words[*]} ${options[*]}" -- "$cur"
                             compgen -f -X '!*.[mM][aA][pP]' -- "$cur"; compgen -d -- "$cur")
}
complete -F _facetab facetab
