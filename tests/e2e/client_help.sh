#!/usr/bin/env bash
# Every command that kestauth-client's --help lists has help of its own and a
# place in the manual page; unknown options are refused. Needs no daemon.
#   client_help.sh PATH/TO/kestauth-client PATH/TO/kestauth-client.1
set -uo pipefail
client="$1" manpage="$2"
failures=0

fail() { failures=$((failures + 1)); echo "FAIL!  : $*"; }

general="$("$client" --help)" || fail "--help exits with $?"
commands="$(sed -n '/^Commands:/,/^$/p' <<<"$general" | awk 'NR > 1 && NF { print $1 }')"
[ -n "$commands" ] || fail "--help lists no commands"
for command in $commands; do
    help="$("$client" "$command" --help)"; status=$?
    [ $status -eq 0 ] || fail "$command --help exits with $status"
    [[ "$(head -1 <<<"$help")" == "Usage: kestauth-client $command"* ]] || fail "$command --help: $(head -1 <<<"$help")"
    grep -qx "\.B $(sed 's/-/\\\\-/g' <<<"$command")" "$manpage" || grep -q "^\.BI \"$command " "$manpage" \
        || fail "the manual page has no section for $command"
done

[ "$("$client" no-such-command --help)" = "$general" ] || fail "help of an unknown command is not the general help"
"$client" --no-such-option methods >/dev/null 2>&1; status=$?
[ $status -eq 2 ] || fail "an unknown option exits with $status, not 2"

echo "Commands with help: $(echo $commands); $failures failed"
[ $failures -eq 0 ]
