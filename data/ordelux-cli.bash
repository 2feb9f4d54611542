# Bash completion of ordelux-cli: its options, their fixed values, pictures and output paths.
# Stands alone, without the helpers of the bash-completion package.

_ordelux_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options="-o --output --size --preset --span --autocut --stretch --fit --fill --place
        --taskbar --crop --tile --background --format --quality --lossless --overwrite
        --skip-existing --apply --lock-screen --desktop --slideshow --every --shuffle --foreground
        --next --previous --dark -j --jobs -q --quiet -h --help --version"

    # bash splits "--size=1920x1080" into "--size", "=", "1920x1080".
    if [ "$cur" = "=" ]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -gt 1 ]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    # An option's fixed values; otherwise options after a dash, pictures elsewhere.
    local values=
    case $prev in
        -o | --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        --slideshow)
            # status and stop, or the folder to show.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -W "status stop" -- "$cur"; compgen -d -- "$cur")
            return ;;
        --every) values="90s 5m 15m 30m 1h 2h 1d" ;;
        --preset) values="1 2 3 4 5 6 7 8" ;;
        --place) values="topleft center" ;;
        --format) values="bmp png jpeg webp" ;;
        --desktop) values="gnome cinnamon mate xfce kde sway hyprland wlroots x11" ;;
        --size) values="screen screens 640x480 800x600 1024x768 1280x1024 1920x1080 2560x1440 3840x2160" ;;
        --background) values="blur black white gray navy steelblue darkslategray" ;;
        --autocut | --taskbar | --quality | -j | --jobs)
            return ;;
    esac
    if [ -z "$values" ] && [[ $cur == -* ]]; then
        values=$options
    fi
    if [ -n "$values" ]; then
        COMPREPLY=($(compgen -W "$values" -- "$cur"))
        return
    fi
    # Pictures of the formats that load, and folders to reach them.
    compopt -o filenames 2>/dev/null
    local path
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    while IFS= read -r path; do
        case ${path,,} in
            *.gif | *.bmp | *.jpg | *.jpeg | *.png | *.webp | *.heic | *.heif | *.avif | *.jxl | *.tif | *.tiff) COMPREPLY+=("$path") ;;
        esac
    done < <(compgen -f -- "$cur")
}
complete -F _ordelux_cli ordelux-cli
