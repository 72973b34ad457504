#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command in a mount namespace of its own, as root within it, so that what it mounts is
# private and gone when it ends. Where namespaces are not available the command runs as it is
# (and skips what needs mounting).
if unshare --map-root-user --mount --propagation private true 2>/dev/null; then
  exec unshare --map-root-user --mount --propagation private "$@"
fi
exec "$@"
