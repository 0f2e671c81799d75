#!/usr/bin/env bash
# A normal user's program gets its speaker's thread made real-time by the
# desktop's real-time service, as a sound client's is: rtkit-daemon on a
# system bus of the test's own, polkit granting that user, a private
# PulseAudio server. Without the service the same user's program runs
# with no real-time thread, and its countdown is not held up. Seen from
# outside, as ps shows the program's threads. Needs root (to be another
# user, and to run the service); skipped without it.
# Usage: realtime_e2e.sh ZODARUV
set -uo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
check_name="real time through rtkit"
zodaruv=$(realpath "$1")
if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/libexec/rtkit-daemon ] || [ ! -x /usr/lib/polkit-1/polkitd ]; then
  echo "SKIP: needs root, rtkit and polkitd"
  exit 0
fi
source "$here/../support/tmux_lib.sh"
source "$here/../support/pulse_lib.sh"
source "$here/../support/rtkit_lib.sh"
work=$(mktemp -d)
chmod 755 "$work"
user=zodaruv-bench
id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user" || exit 1
tmux_start 80 25 "bash"
exit_trap_first remove_work
pulse_start pulseaudio || give_up
# The server's socket within the user's reach.
chmod -R a+rwX "$PULSE_LIB_DIR"

# classes BUS: the scheduling classes of the program's threads once its
# stream is at the server, run as the user with the system bus at BUS;
# nothing, with the reason on standard error, if it never got there.
classes() {
  local bus=$1 pid="" i
  : >"$work/.pid" && chmod 666 "$work/.pid"
  {
    for var in ${!PULSE_*}; do printf 'export %s=%q\n' "$var" "${!var}"; done
    printf '%q ' runuser -u "$user" -- env HOME="$work" DBUS_SYSTEM_BUS_ADDRESS="$bus" \
      sh -c 'echo $$ >"$0.pid"; exec "$1"' "$work/" "$zodaruv"
    echo
  } >"$work/run.sh"
  tmux_keys "bash '$work/run.sh'" Enter
  if ! wait_for_file "$work/.pid" 60 >&2; then
    echo "the program did not start; the pane shows:" >&2
    tmux_capture >&2
    return 0
  fi
  pid=$(cat "$work/.pid")
  # The output asks for real time first, then opens its stream: once the
  # stream is at the server the answer is in, whatever it was.
  for i in $(seq 600); do
    pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "zodaruv"' && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended early; the pane shows:" >&2
      tmux_capture >&2
      return 0
    fi
    sleep 0.1
  done
  [ "$i" -lt 600 ] || echo "the program's stream never reached the server" >&2
  ps -L -o cls= -p "$pid" | awk '{ print $1 }' | sort -u | paste -sd' ' -
  kill "$pid"
  for i in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  tmux_keys "clear" Enter
}

rtkit_start "$user" || give_up
expect_match "the threads of a normal user's program, rtkit answering" "$(classes "$DBUS_SYSTEM_BUS_ADDRESS")" \
  '(^| )RR( |$)'
rtkit_cleanup
expect_eq "the same with no system bus" "$(classes "unix:path=$work/no-bus")" TS
finish
