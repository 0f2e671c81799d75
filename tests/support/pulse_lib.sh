# Helpers for tests and benchmarks that need a real sound server: a private
# PulseAudio daemon, or PipeWire with its service for PulseAudio clients, or
# PipeWire alone, with a null sink (48 kHz mono) whose monitor can be recorded. Source this
# file and call pulse_start; works as root with stdin closed, with no desktop
# session or session bus, and touches no user's sound server.
#
# pulse_start chains its cleanup in front of the EXIT trap already set, like
# x11_start (tests/support/x11_lib.sh).

. "$(dirname "${BASH_SOURCE[0]}")/exit_trap_lib.sh"

PULSE_LIB_PIDS=()
PULSE_LIB_DIR=""
PULSE_LIB_RECORDER=""
PULSE_LIB_STOPPED_AT=""
PULSE_LIB_STOPPED_BY=""
PULSE_LIB_SINK=zodaruv_sink
PULSE_LIB_PIPEWIRE_CONFIG="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pipewire"

# pulse_start [pulseaudio | pipewire | pipewire-native [QUANTUM [REQUEST]]]:
# a server on a socket of its own; exports PULSE_SERVER, PULSE_RUNTIME_PATH,
# PIPEWIRE_RUNTIME_DIR and the rest so that clients started after it (SDL,
# parec, pactl, PipeWire's own) reach it and nothing else. pipewire-native
# has no service for PulseAudio clients where they look: PULSE_SERVER names
# a socket no one listens on, and the service runs on a socket of the
# recorder's own (pw-record copies what it records on a thread that is not
# real-time, and on a busy machine loses cycles of it). QUANTUM: PipeWire's graph held at that many frames at 48 kHz;
# unless given, the graph's and its PulseAudio service's quanta are as they
# ship for a real machine (graph from 32 frames, service 256 at the least
# unless a client asks for less). REQUEST: the smallest request that service
# grants, QUANTUM unless given; a smaller one is a server whose period is
# longer than the requests it grants. The servers' threads are scheduled as
# they ship unless PULSE_LIB_TUNED=1 (pulse_lib_tune).
pulse_start() {
  pulse_prepare "$@" && pulse_server_start
}

# pulse_prepare KIND [QUANTUM [REQUEST]]: as pulse_start, with the server not
# yet started: clients started now find none until pulse_server_start.
pulse_prepare() {
  PULSE_LIB_KIND=${1:-pulseaudio}
  case $PULSE_LIB_KIND in
    pulseaudio | pipewire | pipewire-native) ;;
    *) echo "pulse_start: no such server: $PULSE_LIB_KIND" >&2; return 2 ;;
  esac
  PULSE_LIB_QUANTUM=${2:-} PULSE_LIB_REQUEST=${3:-${2:-}}
  PULSE_LIB_DIR=$(mktemp -d)
  exit_trap_first pulse_cleanup
  mkdir -p "$PULSE_LIB_DIR/runtime" "$PULSE_LIB_DIR/state" "$PULSE_LIB_DIR/home"
  export PULSE_RUNTIME_PATH="$PULSE_LIB_DIR/runtime"
  export PULSE_STATE_PATH="$PULSE_LIB_DIR/state"
  export PULSE_COOKIE="$PULSE_LIB_DIR/cookie"
  export PULSE_SERVER="unix:$PULSE_LIB_DIR/runtime/native"
  export PULSE_SINK=$PULSE_LIB_SINK
  # No autospawn of a second daemon by a client that cannot reach this one.
  printf 'autospawn = no\n' >"$PULSE_LIB_DIR/client.conf"
  export PULSE_CLIENTCONFIG="$PULSE_LIB_DIR/client.conf"
  export PIPEWIRE_RUNTIME_DIR="$PULSE_LIB_DIR/runtime/pipewire"
}

# pulse_server_start: the server of pulse_start, again on the same sockets
# after pulse_server_stop; returns once it is ready.
pulse_server_start() {
  if [ "$PULSE_LIB_KIND" = pulseaudio ]; then
    pulse_lib_start_pulseaudio || return 1
  else
    pulse_lib_start_pipewire "$PULSE_LIB_QUANTUM" "$PULSE_LIB_REQUEST" || return 1
  fi
  # Ready once the sink is the default: under PipeWire the session manager
  # makes it so, and links no stream until it runs.
  pulse_lib_until "The $PULSE_LIB_KIND sound server" pulse_lib_sink_is_default || return 1
  [ "${PULSE_LIB_TUNED:-0}" = 1 ] && pulse_lib_tune
  return 0
}

# With PULSE_LIB_TUNED=1, every other thread of the servers is made
# real-time too, where we may (as root): on a busy machine the thread that
# passes the sink's requests on otherwise comes late enough to leave a
# small-buffered stream empty. A stock daemon has only its sink's thread so;
# a tuned run is not a server as users have it, and says so. PipeWire's own
# real-time threads keep their higher priority.
pulse_lib_tune() {
  local pid task
  for pid in "${PULSE_LIB_PIDS[@]}"; do
    for task in /proc/"$pid"/task/*; do
      chrt -p "${task##*/}" 2>/dev/null | grep -q SCHED_OTHER && chrt -f -p 5 "${task##*/}" >/dev/null 2>&1
    done
  done
  # A thread that was real-time already, or went meanwhile, is no failure.
  return 0
}

pulse_lib_start_pulseaudio() {
  HOME="$PULSE_LIB_DIR/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disallow-exit --log-target=stderr \
    -L "module-null-sink sink_name=$PULSE_LIB_SINK rate=48000 channels=1 format=float32le" \
    -L "module-native-protocol-unix socket=$PULSE_LIB_DIR/runtime/native auth-anonymous=1" \
    </dev/null >"$PULSE_LIB_DIR/daemon.log" 2>&1 &
  PULSE_LIB_PIDS=($!)
  pulse_lib_until PulseAudio pactl info || return 1
  pactl set-default-sink "$PULSE_LIB_SINK" >/dev/null
}

# PipeWire, its PulseAudio service and WirePlumber to link streams to the
# sink, all from configuration of our own (no user's, no system's) and with
# no session bus.
pulse_lib_start_pipewire() {
  local quantum=$1 request=$2 frames
  for frames in "$quantum" "$request"; do
    case $frames in
      *[!0-9]*) echo "pulse_start: not a number of frames: $frames" >&2; return 2 ;;
    esac
  done
  # The stock quanta: the lines that set them left out.
  local -a stock=()
  [ -n "$quantum" ] || stock=(-e '/@QUANTUM@/d' -e '/@REQUEST@/d')
  local conf="$PULSE_LIB_DIR/pipewire"
  mkdir -p "$conf" "$PULSE_LIB_DIR/runtime/pipewire"
  local file
  for file in pipewire.conf pipewire-pulse.conf; do
    sed "${stock[@]}" -e "s|@QUANTUM@|$quantum|g" -e "s|@REQUEST@|$request|g" -e "s|@SINK@|$PULSE_LIB_SINK|g" \
      -e "s|@SOCKET@|$(pulse_lib_service_socket)|g" \
      "$PULSE_LIB_PIPEWIRE_CONFIG/$file.in" >"$conf/$file"
  done
  local -a env=(env -u DBUS_SESSION_BUS_ADDRESS -u PIPEWIRE_REMOTE HOME="$PULSE_LIB_DIR/home"
    XDG_RUNTIME_DIR="$PULSE_LIB_DIR/runtime/pipewire" PIPEWIRE_RUNTIME_DIR="$PULSE_LIB_DIR/runtime/pipewire"
    XDG_STATE_HOME="$PULSE_LIB_DIR/state" XDG_CONFIG_HOME="$PULSE_LIB_DIR/home/.config")
  "${env[@]}" PIPEWIRE_CONFIG_DIR="$conf" pipewire </dev/null >"$PULSE_LIB_DIR/pipewire.log" 2>&1 &
  PULSE_LIB_PIDS=($!)
  pulse_lib_until PipeWire test -S "$PULSE_LIB_DIR/runtime/pipewire/pipewire-0" || return 1
  "${env[@]}" PIPEWIRE_CONFIG_DIR="$conf" pipewire-pulse \
    </dev/null >"$PULSE_LIB_DIR/pipewire-pulse.log" 2>&1 &
  PULSE_LIB_PIDS+=($!)
  "${env[@]}" XDG_CONFIG_HOME="$PULSE_LIB_PIPEWIRE_CONFIG" wireplumber \
    </dev/null >"$PULSE_LIB_DIR/wireplumber.log" 2>&1 &
  PULSE_LIB_PIDS+=($!)
}

# Where PipeWire's service for PulseAudio clients listens.
pulse_lib_service_socket() {
  if [ "$PULSE_LIB_KIND" = pipewire-native ]; then
    echo "$PULSE_LIB_DIR/runtime/recorder"
  else
    echo "$PULSE_LIB_DIR/runtime/native"
  fi
}

# pulse_lib_until NAME COMMAND...: waits up to 20 s for COMMAND to succeed
# while the server runs; otherwise says NAME did not start, with its logs.
pulse_lib_until() {
  local name=$1
  shift
  local deadline=$((SECONDS + 20))
  until "$@" >/dev/null 2>&1; do
    if ! pulse_lib_running || [ "$SECONDS" -ge "$deadline" ]; then
      echo "$name did not start:" >&2
      cat "$PULSE_LIB_DIR"/*.log >&2
      return 1
    fi
    sleep 0.05
  done
}

pulse_lib_sink_is_default() {
  if [ "$PULSE_LIB_KIND" = pipewire-native ]; then
    pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q "\"name\":\"$PULSE_LIB_SINK\""
  else
    pactl info 2>/dev/null | grep -qx "Default Sink: $PULSE_LIB_SINK"
  fi
}

# pulse_server_stop [SIGNAL]: the server's processes ended (KILL by default),
# the recorder with them; pulse_server_start starts it again.
pulse_server_stop() {
  local pid
  # The session manager and the service first: each would complain of the
  # daemon going before it.
  for ((pid = ${#PULSE_LIB_PIDS[@]} - 1; pid >= 0; pid--)); do
    kill "-${1:-KILL}" "${PULSE_LIB_PIDS[pid]}" 2>/dev/null || true
    wait "${PULSE_LIB_PIDS[pid]}" 2>/dev/null || true
  done
  PULSE_LIB_PIDS=()
  # A killed server leaves its sockets behind.
  [ -n "$PULSE_LIB_DIR" ] && rm -f "$PULSE_LIB_DIR/runtime/native" "$PULSE_LIB_DIR/runtime/recorder" \
    "$PULSE_LIB_DIR/runtime/pipewire/pipewire-0" "$PULSE_LIB_DIR/runtime/pipewire/pipewire-0.lock"
  pulse_stop_recording
}

# pulse_server_signal SIGNAL: to every process of the server (STOP, CONT).
pulse_server_signal() {
  local pid
  for pid in "${PULSE_LIB_PIDS[@]}"; do kill "-$1" "$pid"; done
}

# pulse_speaker_pid: the server process the speaker talks to, whose main
# loop passes its writes on: PulseAudio, PipeWire's service for PulseAudio
# clients (started after PipeWire), or PipeWire itself where no service is
# in the speaker's reach.
pulse_speaker_pid() {
  if [ "$PULSE_LIB_KIND" = pipewire ]; then echo "${PULSE_LIB_PIDS[1]}"; else echo "${PULSE_LIB_PIDS[0]}"; fi
}

# Every process of the server still runs.
pulse_lib_running() {
  local pid
  for pid in "${PULSE_LIB_PIDS[@]}"; do kill -0 "$pid" 2>/dev/null || return 1; done
}

# pulse_record FILE: records the sink's monitor, mono float, until
# pulse_stop_recording; returns once samples arrive in FILE (parec's stream
# can take a second or more after connecting to deliver its first).
pulse_record() {
  : >"$1"
  PULSE_SERVER=unix:$(pulse_lib_service_socket) parec --device="$PULSE_LIB_SINK.monitor" --latency-msec=5 --raw \
    --format=float32le --rate=48000 --channels=1 >"$1" 2>"$PULSE_LIB_DIR/parec.log" </dev/null &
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
  # When it stopped, in ns, to time what it heard from its end: no sooner
  # than told to and no later than it was gone (a loaded machine may keep
  # it recording a few milliseconds after it was told).
  PULSE_LIB_STOPPED_AT=$(date +%s%N)
  kill -INT "$PULSE_LIB_RECORDER" 2>/dev/null || true
  wait "$PULSE_LIB_RECORDER" 2>/dev/null || true
  PULSE_LIB_STOPPED_BY=$(date +%s%N)
  PULSE_LIB_RECORDER=""
}

pulse_cleanup() {
  # A frozen server would not end.
  pulse_server_signal CONT 2>/dev/null
  pulse_server_stop TERM
  [ -n "$PULSE_LIB_DIR" ] && rm -rf "$PULSE_LIB_DIR"
  PULSE_LIB_PIDS=()
  PULSE_LIB_DIR=""
}
