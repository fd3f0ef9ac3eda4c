#!/usr/bin/env bash
# The command-line tools' first words to a newcomer: --help prints the usage on stdout and succeeds;
# no arguments, or an option no tool has, print it on stderr and exit 2. Every text ends its last
# line, so the shell prompt or the next message starts on a line of its own.
# Usage: ToolUsageTest.sh TOOL...
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 TOOL... (the built brakka-* programs)" >&2
    exit 2
fi
scratch="$(mktemp -d "${TMPDIR:-/tmp}/brakka-usage.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failures=0
check() { # TOOL EXPECTED-STATUS STREAM(out|err) ARGS...
    local tool="$1" expected="$2" stream="$3"
    [[ "$tool" == /* ]] || tool="$PWD/$tool"
    shift 3
    (cd "$scratch" && "$tool" "$@") >"$scratch/out" 2>"$scratch/err" </dev/null
    local status=$?
    local what="${tool##*/} $*"
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL: $what: exit status $status, expected $expected"
        failures=$((failures + 1))
    elif ! grep -q '^usage: ' "$scratch/$stream"; then
        echo "FAIL: $what: no usage on std$stream"
        failures=$((failures + 1))
    elif [ -n "$(tail -c 1 "$scratch/$stream")" ]; then
        echo "FAIL: $what: std$stream does not end with a newline"
        failures=$((failures + 1))
    fi
    return 0
}

for tool in "$@"; do
    check "$tool" 0 out --help
    check "$tool" 0 out -h
    check "$tool" 2 err
    check "$tool" 2 err --no-such-option
done
ls -A "$scratch" | grep -qv '^\(out\|err\)$' && { echo "FAIL: a usage error wrote a file"; failures=$((failures + 1)); }
echo "$# tools checked, $failures failures"
[ "$failures" -eq 0 ]
