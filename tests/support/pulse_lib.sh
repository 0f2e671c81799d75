# Helpers for tests and benchmarks that need a real sound server: a private
# PulseAudio daemon with a null sink (48 kHz mono) whose monitor can be
# recorded. Source this file and call pulse_start; works as root with stdin
# closed and touches no user's sound server.
#
# pulse_start chains its cleanup in front of the EXIT trap already set, like
# x11_start (tests/support/x11_lib.sh).

PULSE_LIB_PID=""
PULSE_LIB_DIR=""
PULSE_LIB_RECORDER=""
PULSE_LIB_SINK=zodaruv_sink

# pulse_start: a daemon on a socket of its own; exports PULSE_SERVER,
# PULSE_RUNTIME_PATH and the rest so that clients started after it (SDL,
# parec, pactl) reach it and nothing else.
pulse_start() {
  PULSE_LIB_DIR=$(mktemp -d)
  local previous
  previous=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
  trap "pulse_cleanup; $previous" EXIT
  mkdir -p "$PULSE_LIB_DIR/runtime" "$PULSE_LIB_DIR/state" "$PULSE_LIB_DIR/home"
  export PULSE_RUNTIME_PATH="$PULSE_LIB_DIR/runtime"
  export PULSE_STATE_PATH="$PULSE_LIB_DIR/state"
  export PULSE_COOKIE="$PULSE_LIB_DIR/cookie"
  export PULSE_SERVER="unix:$PULSE_LIB_DIR/runtime/native"
  export PULSE_SINK=$PULSE_LIB_SINK
  # No autospawn of a second daemon by a client that cannot reach this one.
  printf 'autospawn = no\n' >"$PULSE_LIB_DIR/client.conf"
  export PULSE_CLIENTCONFIG="$PULSE_LIB_DIR/client.conf"
  HOME="$PULSE_LIB_DIR/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disallow-exit --log-target=stderr \
    -L "module-null-sink sink_name=$PULSE_LIB_SINK rate=48000 channels=1 format=float32le" \
    -L "module-native-protocol-unix socket=$PULSE_LIB_DIR/runtime/native auth-anonymous=1" \
    </dev/null >"$PULSE_LIB_DIR/daemon.log" 2>&1 &
  PULSE_LIB_PID=$!
  local deadline=$((SECONDS + 20))
  until pactl info >/dev/null 2>&1; do
    if ! kill -0 "$PULSE_LIB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "PulseAudio did not start:" >&2
      cat "$PULSE_LIB_DIR/daemon.log" >&2
      return 1
    fi
    sleep 0.05
  done
  pactl set-default-sink "$PULSE_LIB_SINK" >/dev/null
  # All of the daemon's threads real-time where we may (as root): on a busy
  # machine its main thread, which passes the sink's requests on, otherwise
  # comes late enough to leave a small-buffered stream empty. Left as it is
  # where the system refuses.
  local task
  for task in /proc/"$PULSE_LIB_PID"/task/*; do chrt -f -p 5 "${task##*/}" >/dev/null 2>&1; done
  return 0
}

# pulse_record FILE: records the sink's monitor, mono float, until
# pulse_stop_recording; returns once samples arrive in FILE (parec's stream
# can take a second or more after connecting to deliver its first).
pulse_record() {
  : >"$1"
  parec --device="$PULSE_LIB_SINK.monitor" --latency-msec=5 --raw --format=float32le \
    --rate=48000 --channels=1 >"$1" 2>"$PULSE_LIB_DIR/parec.log" </dev/null &
  PULSE_LIB_RECORDER=$!
  local deadline=$((SECONDS + 10))
  until [ -s "$1" ]; do
    if ! kill -0 "$PULSE_LIB_RECORDER" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "parec did not start:" >&2
      cat "$PULSE_LIB_DIR/parec.log" >&2
      return 1
    fi
    sleep 0.02
  done
}

# Lets the recorder take what the sink has rendered so far, then ends it.
pulse_stop_recording() {
  [ -n "$PULSE_LIB_RECORDER" ] || return 0
  sleep 0.2
  kill -INT "$PULSE_LIB_RECORDER" 2>/dev/null
  wait "$PULSE_LIB_RECORDER" 2>/dev/null
  PULSE_LIB_RECORDER=""
}

pulse_cleanup() {
  pulse_stop_recording
  if [ -n "$PULSE_LIB_PID" ]; then
    kill "$PULSE_LIB_PID" 2>/dev/null
    wait "$PULSE_LIB_PID" 2>/dev/null
  fi
  [ -n "$PULSE_LIB_DIR" ] && rm -rf "$PULSE_LIB_DIR"
  PULSE_LIB_PID=""
  PULSE_LIB_DIR=""
}
