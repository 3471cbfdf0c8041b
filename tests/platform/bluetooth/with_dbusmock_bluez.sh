#!/usr/bin/env bash
# Runs a test program on a private bus with python-dbusmock's bluez5 template as
# org.bluez; the bus address goes to the tests in KV_DBUSMOCK_BLUEZ_BUS.
set -euo pipefail
exec dbus-run-session -- bash -c '
  "${KV_PYTHON:-python3}" -m dbusmock --session -t bluez5 >/dev/null 2>&1 &
  mock=$!
  trap "kill $mock 2>/dev/null || true" EXIT
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.bluez 2>/dev/null | grep -q "boolean true"; then
      KV_DBUSMOCK_BLUEZ_BUS="$DBUS_SESSION_BUS_ADDRESS" "$@"
      exit $?
    fi
    sleep 0.1
  done
  echo "python-dbusmock did not take org.bluez" >&2
  exit 1
' bash "$@"
