# The desktop's real-time service for a benchmark run: a system bus of our
# own (DBUS_SYSTEM_BUS_ADDRESS exported), polkitd on it with a rule that
# grants USER real time and nothing else, and rtkit-daemon as it ships
# bar its privilege dropping and chroot, which a container may not allow.
# Needs root; polkitd reads its rules only from /etc, so the rule is a file
# of this run's there, removed at exit.
# rtkit_start USER
. "$(dirname "${BASH_SOURCE[0]}")/exit_trap_lib.sh"
RTKIT_LIB_PIDS=()
RTKIT_LIB_DIR=""
RTKIT_LIB_RULE=""
rtkit_start() {
  local user=$1
  RTKIT_LIB_DIR=$(mktemp -d)
  chmod 755 "$RTKIT_LIB_DIR"
  exit_trap_first rtkit_cleanup
  cat >"$RTKIT_LIB_DIR/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$RTKIT_LIB_DIR/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$RTKIT_LIB_DIR/bus.conf" --nofork </dev/null >"$RTKIT_LIB_DIR/bus.log" 2>&1 &
  RTKIT_LIB_PIDS+=($!)
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$RTKIT_LIB_DIR/system_bus_socket"
  local deadline=$((SECONDS + 10))
  until [ -S "$RTKIT_LIB_DIR/system_bus_socket" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the system bus did not start" >&2; return 1; }
    sleep 0.05
  done
  mkdir -p /etc/polkit-1/rules.d
  RTKIT_LIB_RULE=/etc/polkit-1/rules.d/50-zodaruv-bench-$BASHPID.rules
  cat >"$RTKIT_LIB_RULE" <<RULE
polkit.addRule(function(action, subject) {
  if (action.id.indexOf("org.freedesktop.RealtimeKit1.") == 0 && subject.user == "$user") return polkit.Result.YES;
});
RULE
  /usr/lib/polkit-1/polkitd --no-debug </dev/null >"$RTKIT_LIB_DIR/polkit.log" 2>&1 &
  RTKIT_LIB_PIDS+=($!)
  /usr/libexec/rtkit-daemon --stderr --no-drop-privileges --no-chroot --no-limit-resources \
    </dev/null >"$RTKIT_LIB_DIR/rtkit.log" 2>&1 &
  RTKIT_LIB_PIDS+=($!)
  deadline=$((SECONDS + 10))
  until dbus-send --system --print-reply --dest=org.freedesktop.PolicyKit1 /org/freedesktop/PolicyKit1/Authority \
    org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && grep -q Running "$RTKIT_LIB_DIR/rtkit.log"; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "rtkit or polkit did not start:" >&2; cat "$RTKIT_LIB_DIR"/*.log >&2; return 1; }
    sleep 0.1
  done
}
rtkit_cleanup() {
  local pid
  for pid in "${RTKIT_LIB_PIDS[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  RTKIT_LIB_PIDS=()
  [ -n "$RTKIT_LIB_RULE" ] && rm -f "$RTKIT_LIB_RULE"
  [ -n "$RTKIT_LIB_DIR" ] && rm -rf "$RTKIT_LIB_DIR"
  RTKIT_LIB_RULE="" RTKIT_LIB_DIR=""
}
