# Reading a window's icon as the window manager sees it (_NET_WM_ICON: width, height, then
# width × height ARGB pixels, for each size) and comparing it with a PNG. Sourced.

# The property's numbers, one a line.
icon_numbers() {  # window
  xprop -len 100000000 -id "$1" -notype 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = //p' |
    tr -d ' ' | tr ',' '\n'
}

# The sizes the window offers, as "16 22 ...".
icon_sizes_of() {  # window
  icon_numbers "$1" | awk '{ v[n++] = $1 }
    END { for (p = 0; p + 1 < n; p += 2 + v[p] * v[p + 1]) printf "%s%d", (p ? " " : ""), v[p] }'
}

# The ARGB pixels of one size, one a line.
icon_pixels() {  # window size
  icon_numbers "$1" | awk -v size="$2" '{ v[n++] = $1 }
    END { for (p = 0; p + 1 < n; p += 2 + v[p] * v[p + 1])
            if (v[p] == size && v[p + 1] == size) { for (i = 0; i < size * size; i++) print v[p + 2 + i]; exit } }'
}

# A PNG's pixels as the same ARGB numbers.
png_pixels() {  # png
  convert "$1" -depth 8 rgba:- | od -An -tu1 -v | tr -s ' ' '\n' | grep -v '^$' |
    awk '{ c[n++] = $1 } n == 4 { printf "%.0f\n", c[3] * 16777216 + c[0] * 65536 + c[1] * 256 + c[2]; n = 0 }'
}

# Whether the window's icon of the PNG's size shows the PNG: the same alpha, and colours the
# same once weighted by it (Qt keeps icons premultiplied, which rounds faint colours).
icon_shows_png() {  # window png size
  paste -d ' ' <(icon_pixels "$1" "$3") <(png_pixels "$2") | awk -v count=$(($3 * $3)) '
    function ch(v, s) { return int(v / 2 ^ s) % 256 }
    NF != 2 { bad = 1 }
    {
      n++
      if (ch($1, 24) != ch($2, 24)) bad = 1
      for (s = 0; s < 24; s += 8) {
        d = (ch($1, s) - ch($2, s)) * ch($2, 24) / 255
        if (d > 1 || d < -1) bad = 1
      }
    }
    END { exit bad || n != count }'
}
