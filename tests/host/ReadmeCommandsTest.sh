#!/usr/bin/env bash
# Runs the README's example commands as a newcomer would, right after scripts/build.sh: every line
# of a ```sh block that starts with build/tools/, in README order, in one fresh folder where
# build/ is this build tree and tools/ the source tree's tools folder. Each must succeed and leave
# every file it names as its output non-empty. The commands are read from README.md on every run,
# so an example cannot change without this test running the new one.
# Usage: ReadmeCommandsTest.sh SOURCE_DIR BUILD_DIR
set -uo pipefail

if [ $# -ne 2 ] || [ ! -f "$1/README.md" ] || [ ! -d "$2/tools" ]; then
    echo "usage: $0 SOURCE_DIR BUILD_DIR (the source tree with README.md, a build tree with tools/)" >&2
    exit 2
fi
source_dir="$(cd "$1" && pwd)"
build_dir="$(cd "$2" && pwd)"

# The lines, with a trailing backslash joining the next; bash drops the trailing comments itself.
commands=()
in_block=0
pending=""
while IFS= read -r line || [ -n "$line" ]; do
    if [ "$in_block" = 0 ]; then
        [[ "$line" =~ ^\`\`\`sh[[:space:]]*$ ]] && in_block=1
        continue
    fi
    if [[ "$line" =~ ^\`\`\` ]]; then
        in_block=0
        continue
    fi
    if [ -n "$pending" ]; then
        line="$pending $line"
        pending=""
    fi
    if [[ "$line" == *\\ ]]; then
        pending="${line%\\}"
        continue
    fi
    [[ "$line" == build/tools/* ]] && commands+=("$line")
done <"$source_dir/README.md"

if [ "${#commands[@]}" -eq 0 ]; then
    echo "FAIL: no command starting with build/tools/ in a \`\`\`sh block of README.md" >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/brakka-readme.XXXXXX")"
trap 'rm -rf "$work"' EXIT
ln -s "$build_dir" "$work/build"
ln -s "$source_dir/tools" "$work/tools"
cd "$work" || exit 1

# The files a command says it writes: the value of an output option, a convert target, a factory
# folder, the WAV that brakka-vgm or brakka-chipscript writes. Words split as bash splits them.
outputs_of() {
    eval "set -- $1"
    local program="${1##*/}"
    shift
    local positional=()
    case "$program" in
    brakka-render)
        while [ $# -gt 0 ]; do
            case "$1" in
            -o | --out | --vgm | --vgm-only | --save-state) [ $# -gt 1 ] && echo "$2"; shift ;;
            esac
            shift
        done
        ;;
    brakka-patch)
        case "${1:-}" in
        convert) [ $# -ge 3 ] && echo "$3" ;;
        factory) [ $# -ge 2 ] && echo "$2" ;;
        esac
        ;;
    brakka-vgm | brakka-chipscript)
        while [ $# -gt 0 ]; do
            case "$1" in
            -r | --rate | --ladder | --loops | --seconds | --format | --resampling) shift ;;
            -*) ;;
            *) positional+=("$1") ;;
            esac
            shift
        done
        [ "${#positional[@]}" -ge 2 ] && echo "${positional[1]}"
        ;;
    esac
    return 0
}

failures=0
fail() {
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
}

for command in "${commands[@]}"; do
    echo "\$ $command"
    program="${command%%[[:space:]]*}"
    if [ ! -x "$program" ]; then
        fail "$command: $program is not built"
        continue
    fi
    mapfile -t outputs < <(outputs_of "$command")
    for output in "${outputs[@]}"; do
        # A README example writes where the reader stands, never into the build or the sources.
        case "$output" in
        "" | /* | build | build/* | tools | tools/* | *..*)
            fail "$command: writes $output, outside the folder it is run in"
            continue 2
            ;;
        esac
        rm -rf -- "$output"
    done
    bash -c "$command" </dev/null 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        fail "$command: exited with status $status"
        continue
    fi
    for output in "${outputs[@]}"; do
        if [ -d "$output" ]; then
            [ -n "$(find "$output" -type f -size +0 -print -quit)" ] || fail "$command: $output is an empty folder"
        elif [ ! -s "$output" ]; then
            fail "$command: did not write $output"
        fi
    done
done

echo "${#commands[@]} README commands run, $failures failed"
[ "$failures" -eq 0 ]
