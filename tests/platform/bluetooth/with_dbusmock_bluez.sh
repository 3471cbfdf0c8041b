#!/usr/bin/env bash
# Runs a test program on a private bus with python-dbusmock's bluez5 template as
# org.bluez; the bus address goes to the tests in KV_DBUSMOCK_BLUEZ_BUS. Where the mock
# cannot run here, it says why and exits 77, which CTest counts as skipped.
set -euo pipefail
python="${KV_PYTHON:-python3}"
skip() {
  echo "SKIPPED: $*"
  exit 77
}
for tool in dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (dbus-daemon, dbus-bin)"
done
"$python" -c "import dbusmock.templates.bluez5" 2>/dev/null ||
  skip "python-dbusmock's bluez5 template is not there for $python (python3-dbusmock)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
dbus-run-session -- bash -c '
  python="$1" work="$2"
  shift 2
  touch "$work/bus"
  "$python" -m dbusmock --session -t bluez5 >"$work/mock.log" 2>&1 &
  mock=$!
  trap "kill $mock 2>/dev/null || true" EXIT
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.bluez 2>/dev/null | grep -q "boolean true"; then
      KV_DBUSMOCK_BLUEZ_BUS="$DBUS_SESSION_BUS_ADDRESS" "$@"
      exit $?
    fi
    kill -0 $mock 2>/dev/null || break
    sleep 0.1
  done
  touch "$work/no-mock"
  exit 1
' bash "$python" "$work" "$@" 2>"$work/session.log" || status=$?
if [[ ! -e "$work/bus" ]]; then
  skip "no private D-Bus session starts here: $(tail -n 3 "$work/session.log" | tr '\n' ' ')"
fi
if [[ -e "$work/no-mock" ]]; then
  skip "python-dbusmock did not take org.bluez: $(tail -n 3 "$work/mock.log" | tr '\n' ' ')"
fi
cat "$work/session.log" >&2
exit "$status"
