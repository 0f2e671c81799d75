# Helpers for end-to-end tests that drive a program in a private tmux server.
# Source this file, call tmux_start, and let the EXIT trap it sets clean up.
# Works with no terminal on standard input.

TMUX_LIB_SOCKET=""
TMUX_LIB_DIR=""

tmux_cmd() { tmux -L "$TMUX_LIB_SOCKET" -f "$TMUX_LIB_DIR/tmux.conf" "$@"; }

# tmux_start COLUMNS ROWS COMMAND: a server on its own socket whose one pane,
# exactly COLUMNS x ROWS (no status line), runs COMMAND through sh -c. The
# pane stays after the command ends so its last screen can still be read.
tmux_start() {
  local columns=$1 rows=$2 command=$3
  TMUX_LIB_DIR=$(mktemp -d)
  # Unique to this very shell: subshells run side by side share $$, and
  # one pane after another in the same shell must not meet a server that
  # has not yet gone.
  TMUX_LIB_STARTS=$((${TMUX_LIB_STARTS:-0} + 1))
  TMUX_LIB_SOCKET="e2e-$BASHPID-$TMUX_LIB_STARTS-$RANDOM"
  cat >"$TMUX_LIB_DIR/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -g escape-time 0
set -g history-limit 0
CONF
  trap tmux_cleanup EXIT
  unset TMUX
  tmux_cmd new-session -d -x "$columns" -y "$rows" -s e2e "$command"
}

tmux_cleanup() {
  [ -n "$TMUX_LIB_SOCKET" ] && { tmux_cmd kill-server 2>/dev/null || true; }
  [ -n "$TMUX_LIB_DIR" ] && rm -rf "$TMUX_LIB_DIR"
  TMUX_LIB_SOCKET=""
  TMUX_LIB_DIR=""
}

# The pane's text, one line per row; extra arguments go to capture-pane
# (-e for the colours as SGR sequences).
tmux_capture() { tmux_cmd capture-pane -p -t e2e "$@"; }

# tmux_row N [capture-pane arguments]: row N (0 is the top) of the pane.
tmux_row() {
  local row=$1
  shift
  tmux_capture -S "$row" -E "$row" "$@"
}

tmux_keys() { tmux_cmd send-keys -t e2e "$@"; }

# tmux_format FORMAT: a pane variable such as #{cursor_x} or #{cursor_flag}.
tmux_format() { tmux_cmd display-message -p -t e2e "$1"; }

# tmux_wait_for TEXT [SECONDS]: until TEXT is on the pane; on a timeout the
# pane is printed and the call fails.
tmux_wait_for() {
  local text=$1 seconds=${2:-20}
  local deadline=$((SECONDS + seconds))
  while ! tmux_capture | grep -qF -- "$text"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "timed out waiting for '$text'; the pane shows:" >&2
      tmux_capture >&2
      return 1
    fi
    sleep 0.05
  done
}
