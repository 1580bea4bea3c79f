#!/bin/sh
# Fails when a folder includes a header of a folder it may not include. A
# header is found by its bare name in the folders, as the build finds it.
# Usage: includes_point_down.sh <root> <rules> [<owned headers>]
# <rules>: one "folder:allowed folders" a line, each folder with the folders
# it may include besides itself (src/app/README.md and the engine's README).
# <owned headers>: "folder:header ..." a line, headers kept elsewhere (in
# include/) that only that folder's rules may reach.
root="$1"
rules="$2"
owned="$3"
cd "$root" || exit 2
folders=$(printf '%s\n' "$rules" | sed 's/:.*//')
found=$(printf '%s\n' "$rules" | while IFS=: read -r folder allowed; do
    grep -HnoE '^#include "[^"]+"' "$folder"/*.cpp "$folder"/*.h 2>/dev/null |
    while IFS=: read -r file line include; do
        name=${include#\#include \"}
        name=${name%\"}
        owner=
        for other in $folders; do
            case "$name" in
            "$other"/*) [ -f "$name" ] && owner=$other ;;
            *) [ -f "$other/$name" ] && owner=$other ;;
            esac
        done
        [ -n "$owner" ] || owner=$(printf '%s\n' "$owned" | while IFS=: read -r keeper headers; do
            case " $headers " in *" $name "*) echo "$keeper" ;; esac
        done)
        [ -z "$owner" ] || [ "$owner" = "$folder" ] && continue
        case " $allowed " in *" $owner "*) continue ;; esac
        echo "$file:$line: $folder/ includes $owner/ ($name)"
    done
done)
[ -z "$found" ] && exit 0
printf '%s\n' "$found"
exit 1
