# Shared start of the command-line test scripts (sourced, not run):
#   source cli_test.sh BUILD_DIR COMMAND
# sets $cli, $root and a temporary $out removed on exit (skipping with 77
# when the program or the command is missing), $fails and check(), and
# run ARGS... which runs the command -> $status, $out/stdout, $out/stderr.
set -uo pipefail
build="${1:?build directory}"
command_name="${2:?command}"
cli="$build/quillbook-cli"
[ -x "$cli" ] || { echo "no $cli"; exit 77; }
"$cli" "$command_name" --help >/dev/null 2>&1 || { echo "no $command_name command in $cli"; exit 77; }
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fails=0

check() {  # check DESCRIPTION CONDITION...
    local what="$1"; shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fails=$((fails + 1)); fi
}
run() {  # run ARGS... -> $status, $out/stdout, $out/stderr
    "$cli" "$command_name" "$@" >"$out/stdout" 2>"$out/stderr"
    status=$?
}
