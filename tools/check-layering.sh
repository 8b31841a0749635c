#!/usr/bin/env bash
# Checks that every #include in Lib/, Src/ and Plugins/ follows the layering of the folders: a folder includes only
# itself and the folders below it, Lib/ nothing of Src/, and the engine (image core, neural network, sprite
# services, algorithms) no wx header. Prints each include that breaks a rule and exits 1; 0 when all follow.
# Usage: check-layering.sh [SOURCE_ROOT]   (run by CTest as the test Layering.IncludesFollowTheFolders)
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# A file's layer is the longest prefix of its path in this table; it may include its own layer and the prefixes
# after the colon; "nowx" marks a layer that includes no wx header. Ordered from the bottom of the stack up.
LAYERS='
Lib/ImageCore:                      nowx
Lib/ImageCore/Wx:                   Lib/ImageCore
Lib/ImageCore/PrintManage/Wx:       Lib/ImageCore
Lib/NN:                             Lib/ImageCore nowx
Lib/SpriteServices:                 Lib/ImageCore nowx
Lib/RenderWindow:                   Lib/ImageCore Lib/SpriteServices
Src/Algorithm:                      Lib/ImageCore Lib/NN Lib/SpriteServices nowx
Src/Settings:                       Lib
Src/Net:                            Lib
Src/Brush:                          Lib Src/Algorithm
Src/Batch:                          Lib Src/Algorithm Src/Settings
Src/Dialogs:                        Lib Src/Algorithm Src/Settings Src/Net Src/Brush Src/Batch
Src/Dialogs/Album:                  Lib Src/Algorithm Src/Settings Src/Net Src/Brush Src/Batch Src/Dialogs Src/Trevix/Album/Index Src/Trevix/Album/Search Src/Trevix/Album/Folder Src/Trevix/Album/Merge
Src/Mask:                           Lib Src/Algorithm Src/Settings Src/Net Src/Brush Src/Batch Src/Dialogs
Src/Trevix/Album/Index:             Lib Src/Settings
Src/Trevix/Album/Search:            Lib Src/Settings Src/Trevix/Album/Index
Src/Trevix/Album/Folder:            Lib Src/Settings
Src/Trevix/Album/Merge:             Lib Src/Algorithm
Src/Trevix:                         Lib Src
Plugins:                            Lib/ImageCore
'

dirs=()
for d in Lib Src Plugins; do [[ -d "$d" ]] && dirs+=("$d"); done
[[ ${#dirs[@]} -eq 0 ]] && { echo "no Lib, Src or Plugins folder under $root"; exit 2; }

grep -rnE --include='*.h' --include='*.cpp' --include='*.c' '^[[:space:]]*#[[:space:]]*include' "${dirs[@]}" |
awk -v layers="$LAYERS" '
BEGIN {
    n = split(layers, rows, "\n")
    for (i = 1; i <= n; i++) {
        if (rows[i] !~ /:/) continue
        prefix = rows[i]; sub(/:.*/, "", prefix)
        rest = rows[i]; sub(/^[^:]*:/, "", rest)
        count++; prefixes[count] = prefix; allowed[prefix] = prefix " " rest
        nowx[prefix] = (rest ~ /(^|[ \t])nowx([ \t]|$)/)
    }
}
function layer_of(file,    i, best) {
    best = ""
    for (i = 1; i <= count; i++)
        if (index(file, prefixes[i] "/") == 1 && length(prefixes[i]) > length(best)) best = prefixes[i]
    return best
}
{
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    layer = layer_of(file)
    if (layer == "") next
    if (match(text, /"[^"]*"/)) {
        target = substr(text, RSTART + 1, RLENGTH - 2)
        if (target !~ /^(Lib|Src|Plugins)\//) next
        nwords = split(allowed[layer], words, /[ \t]+/)
        ok = 0
        for (w = 1; w <= nwords; w++)
            if (words[w] != "" && words[w] != "nowx" && (index(target, words[w] "/") == 1 || target == words[w])) ok = 1
        if (!ok) {
            printf "%s:%s: includes \"%s\", which lies outside what %s may include\n", file, line, target, layer
            failures++
        }
    } else if (text ~ /<wx\// && nowx[layer]) {
        printf "%s:%s: includes a wx header, which %s may not\n", file, line, layer
        failures++
    }
}
END {
    if (failures) { printf "%d include(s) break the layering\n", failures; exit 1 }
    print "Every include follows the layering"
}'
