# Helpers for end-to-end tests that need an X display: a private Xvfb,
# windows found by name, keys sent with xdotool (XTEST, so they reach the
# focused window as a user's would), screenshots and their pixels.
# Source this file and call x11_start; works as root with stdin closed.
#
# x11_start chains its cleanup in front of the EXIT trap already set, so
# call it after tmux_start (tests/e2e/tmux_lib.sh) when using both, or call
# x11_cleanup yourself.

. "$(dirname "${BASH_SOURCE[0]}")/exit_trap_lib.sh"

X11_LIB_PID=""
X11_LIB_DIR=""

# x11_start [WIDTHxHEIGHT]: an Xvfb on a display number it picks itself
# (-displayfd), 24-bit colour; exports DISPLAY once the server is ready.
x11_start() {
  local geometry=${1:-1280x1024}
  X11_LIB_DIR=$(mktemp -d)
  exit_trap_first x11_cleanup
  Xvfb -displayfd 9 -screen 0 "${geometry}x24" -nolisten tcp -noreset \
    9>"$X11_LIB_DIR/display" 2>"$X11_LIB_DIR/xvfb.log" </dev/null &
  X11_LIB_PID=$!
  local deadline=$((SECONDS + 20))
  while [ ! -s "$X11_LIB_DIR/display" ]; do
    if ! kill -0 "$X11_LIB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "Xvfb did not start:" >&2
      cat "$X11_LIB_DIR/xvfb.log" >&2
      return 1
    fi
    sleep 0.05
  done
  export DISPLAY=":$(tr -d '\n' <"$X11_LIB_DIR/display")"
}

x11_cleanup() {
  if [ -n "$X11_LIB_PID" ]; then
    kill "$X11_LIB_PID" 2>/dev/null || true
    wait "$X11_LIB_PID" 2>/dev/null || true
  fi
  [ -n "$X11_LIB_DIR" ] && rm -rf "$X11_LIB_DIR"
  X11_LIB_PID=""
  X11_LIB_DIR=""
}

# x11_wait_window NAME [SECONDS]: prints the id of the visible window named
# exactly NAME once it is mapped; fails on a timeout.
x11_wait_window() {
  local name=$1 seconds=${2:-20} id
  local deadline=$((SECONDS + seconds))
  until id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1) && [ -n "$id" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "timed out waiting for a window named '$name'" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "$id"
}

# x11_geometry WINDOW: "X Y WIDTH HEIGHT" of the window on the screen.
x11_geometry() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# x11_focused: the id of the window that has the keyboard focus.
x11_focused() { xdotool getwindowfocus; }

# x11_keys KEY...: xdotool key names (a, shift+a, ctrl+F1, Escape), each
# pressed and released in turn at the focused window.
x11_keys() { xdotool key --delay 40 "$@"; }

# x11_hold KEY SECONDS: the key held down, so that the server repeats it.
x11_hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# x11_screenshot FILE: the whole screen; the format follows the file's
# extension (.png to look at, .ppm for x11_pixel).
x11_screenshot() { import -window root -depth 8 "$1"; }

# x11_pixel FILE.ppm X Y: the pixel's colour as rrggbb in hex.
x11_pixel() {
  local file=$1 x=$2 y=$3
  local magic width height maxval header
  # The header: magic, width, height, maxval, each ended by one blank.
  read -r magic width height maxval < <(head -c 64 "$file" | tr '\n' ' ')
  if [ "$magic" != "P6" ] || [ "$maxval" != "255" ]; then
    echo "not a binary 8-bit PPM: $file" >&2
    return 1
  fi
  header=$(( ${#magic} + ${#width} + ${#height} + ${#maxval} + 4 ))
  od -An -tx1 -j $(( header + (y * width + x) * 3 )) -N 3 "$file" | tr -d ' \n'
  echo
}
