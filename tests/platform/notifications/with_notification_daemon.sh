#!/usr/bin/env bash
# Runs a test program on a private session bus with python-dbusmock's
# notification daemon, which logs every Notify call to KV_NOTIFY_LOG.
set -euo pipefail
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
export KV_NOTIFY_LOG="$log"
# Not exec'd: the shell stays to run its trap and remove the log.
dbus-run-session -- bash -c '
  "${KV_PYTHON:-python3}" -m dbusmock --session -t notification_daemon -l "$KV_NOTIFY_LOG" >/dev/null 2>&1 &
  daemon=$!
  trap "kill $daemon 2>/dev/null || true" EXIT
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
         grep -q "boolean true"; then
      "$@"
      exit $?
    fi
    sleep 0.1
  done
  echo "the notification daemon did not start" >&2
  exit 1
' bash "$@"
