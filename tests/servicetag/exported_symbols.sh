#!/usr/bin/env bash
# The plugin module exports the service-tag client, the C functions with C
# linkage, and nothing else of it; the client adds no static initialisation
# to the module's loading; a C program calls it through the module.
#
#   exported_symbols.sh PLUGIN CAPI FAKE_SERVER "OBJECT;OBJECT;..."
set -euo pipefail
# The fake server's abstract socket must not meet a real credential server.
if [ -z "${KEST_PRIVATE_NET:-}" ]; then
    exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/with-private-net" "$0" "$@"
fi
plugin=$1 capi=$2 fake_server=$3
IFS=';' read -ra objects <<<"$4"
status=0

exported="$(nm -D --defined-only "$plugin" | awk '$2 == "T" || $2 == "W" { print $3 }')"
for name in PyX_ServiceTag launch_server print_hex print_hex_file print_hex_stored print_hex_stored_no_ascii; do
    grep -qx "$name" <<<"$exported" || { echo "not exported with C linkage: $name"; status=1; }
done
demangled="$(c++filt <<<"$exported")"
for name in \
    'ZuaRestHandler::PyxMgrWrapper::PyxMgrWrapper()' \
    'ZuaRestHandler::PyxMgrWrapper::isServiceTagAvailable()' \
    'ZuaRestHandler::PyxMgrWrapper::loadServiceTag(QByteArray&, QString const&)' \
    'ZuaRestHandler::PyxMgrWrapper::serviceTag(QByteArray&, QString const&)'; do
    grep -qxF "$name" <<<"$demangled" || { echo "not exported: $name"; status=1; }
done
if grep -q '^ServiceTag::' <<<"$demangled"; then
    echo "internal helpers exported:"; grep '^ServiceTag::' <<<"$demangled"; status=1
fi
if nm "${objects[@]}" | grep -q '_GLOBAL__sub_I'; then
    echo "static initialisation in the service-tag client:"; nm -A "${objects[@]}" | grep '_GLOBAL__sub_I'; status=1
fi

exec 3< <(exec env FAKE_PYX_REPLY=01544147 "$fake_server" --ready)
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
read -r ready <&3 || true
[ "${ready:-}" = ready ] || { echo "fake server did not start"; exit 1; }
"$capi" "$plugin" || { echo "C program failed"; status=1; }
exit $status
