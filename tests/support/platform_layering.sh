#!/bin/sh
# The layering of support/platform/: nothing in it includes Varnel's subsystem folders above it,
# and the floor under every library (include/platform/) includes nothing of ours but itself.
# Usage: platform_layering.sh SOURCE_DIR
set -eu
platform=$1/support/platform
status=0
upward=$(grep -rnE '#[[:space:]]*include[[:space:]]*"(\.\./|(logging|text|ipc|files|process)/)' "$platform" || true)
if [ -n "$upward" ]; then
    echo "platform_layering: support/platform/ includes the folders above it:" >&2
    echo "$upward" >&2
    status=1
fi
ours=$(grep -rnE '#[[:space:]]*include[[:space:]]*(<qx|<platform/|"[^"]*/)' "$platform/include" || true)
if [ -n "$ours" ]; then
    echo "platform_layering: the platform floor includes more than system headers and its own files:" >&2
    echo "$ours" >&2
    status=1
fi
exit $status
