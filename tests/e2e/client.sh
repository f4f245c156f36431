#!/usr/bin/env bash
# kestauth-client against the real daemon: what a client developer sees.
# Run inside scripts/with-signond. Usage: client.sh PATH/TO/kestauth-client
set -uo pipefail
client="$1"
failures=0; passes=0

check() { # check NAME EXPECTED_STATUS EXPECTED_OUTPUT_SUBSTRING COMMAND...
    local name="$1" want_status="$2" want_text="$3"; shift 3
    local out status
    out="$("$@" 2>&1)"; status=$?
    if [ "$status" -eq "$want_status" ] && [[ "$out" == *"$want_text"* ]]; then
        passes=$((passes + 1)); echo "PASS   : $name"
    else
        failures=$((failures + 1)); echo "FAIL!  : $name (status $status, want $want_status; output: $out)"
    fi
}

check "methods" 0 '"kestauth"' "$client" methods
check "mechanisms in order" 0 '{"mechanisms":["initialise","signIn","token","userId","signature","loginIdentifier","timeSinceLastManualLogin","serverUTCTime","zuaAccountId","launchSignInUi","close","emailAddress","retrieveTermsUrls","setUserId","privateMechanism_changepassword"]}' "$client" mechanisms

id_json="$("$client" create-identity --user-name client-e2e)"
identity="$(/usr/bin/python3 -c 'import json,sys; print(json.loads(sys.argv[1])["identity"])' "$id_json" 2>/dev/null)"
check "create-identity gives an id" 0 "" test -n "$identity"

check "unknown mechanism" 1 '"code":301' "$client" process --identity "$identity" Bogus ConsumerKey=k
check "empty consumer key" 1 '"code":600' "$client" process --identity "$identity" signIn ConsumerKey=
check "typed values travel" 0 '"Big":5000000000' "$client" process --identity "$identity" initialise \
    ConsumerKey=k ConsumerSecret=s ServerUrlValue:int=5 Big:int64=5000000000 ManualSignIn:bool=true Blob:bytes=AAEC
check "unknown client" 1 '"code":1000' "$client" process --identity "$identity" launchSignInUi ConsumerKey=other
# No dialog service runs on this bus: the sign-in dialog fails.
check "no dialog service" 1 '"code":613' "$client" process --identity "$identity" launchSignInUi ConsumerKey=k
check "no dialog service, second client process" 1 '"code":613' \
    "$client" process --identity "$identity" launchSignInUi ConsumerKey=k
check "identity 0" 1 '"code":602' "$client" process close ConsumerKey=k ConsumerSecret=s
check "bad typed value" 2 'not a valid int' "$client" process signIn ConsumerKey=k ServerUrlValue:int=five
check "unknown type" 2 'unknown type' "$client" process signIn Key:float=1
check "bad Base64" 2 'not a valid bytes' "$client" process signIn Blob:bytes=@@@

# One plugin process for the stored identity, shared by every client process
# that used it above (all well within the daemon's idle time-out).
pids="$(grep -o '^[^ ]* \[[0-9]*\] critical kestauth.plugin: Unexpected error from signon UI' "$KESTAUTH_LOG_FILE" \
        | grep -o '\[[0-9]*\]' | sort -u)"
check "one plugin process for the stored identity" 0 "" test -n "$pids" -a "$(echo "$pids" | wc -l)" -eq 1

echo "Totals: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
