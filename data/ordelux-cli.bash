# Bash completion of ordelux-cli: its options, their fixed values, pictures and output paths.
# Stands alone, without the helpers of the bash-completion package.

_ordelux_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options="-o --output --size --preset --autocut --stretch --fit --fill --place
        --taskbar --crop --format --overwrite -j --jobs -q --quiet -h --help --version"

    # bash splits "--size=1920x1080" into "--size", "=", "1920x1080".
    if [ "$cur" = "=" ]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -gt 1 ]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    case $prev in
        -o | --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        --preset)
            COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur"))
            return ;;
        --place)
            COMPREPLY=($(compgen -W "topleft center" -- "$cur"))
            return ;;
        --format)
            COMPREPLY=($(compgen -W "bmp png" -- "$cur"))
            return ;;
        --size)
            COMPREPLY=($(compgen -W "640x480 800x600 1024x768 1280x1024 1920x1080 2560x1440 3840x2160" -- "$cur"))
            return ;;
        --autocut | --taskbar | -j | --jobs)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    # Pictures of the formats that load, and folders to reach them.
    compopt -o filenames 2>/dev/null
    local path
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    while IFS= read -r path; do
        case ${path,,} in
            *.gif | *.bmp | *.jpg | *.jpeg | *.png | *.webp) COMPREPLY+=("$path") ;;
        esac
    done < <(compgen -f -- "$cur")
}
complete -F _ordelux_cli ordelux-cli
