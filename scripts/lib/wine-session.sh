# Sourced by the scripts that run Windows programs: a private Wine prefix in
# the build folder, one wineserver kept up while the script runs, and a
# virtual X display when there is no display.
# Uses root (the project's root folder), found from this file when unset.
# Sets WINEPREFIX and DISPLAY.

root="${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
. "$root/cmake/wine-env.sh"

wine_session_xvfb_pid=""

wine_session_end() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$wine_session_xvfb_pid" ]; then
    kill "$wine_session_xvfb_pid" >/dev/null 2>&1 || true
  fi
}

wine_session_start_display() {
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp ${WINE_SESSION_XVFB_OPTIONS:-} >/dev/null 2>&1 &
    wine_session_xvfb_pid=$!
    local tries
    for tries in $(seq 1 100); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        echo "wine-session: started a virtual display on :$n"
        return 0
      fi
      kill -0 "$wine_session_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "wine-session: could not start Xvfb" >&2
  return 1
}

wine_session_start() {
  trap wine_session_end EXIT
  if [ -z "${DISPLAY:-}" ]; then
    wine_session_start_display
  fi
  mkdir -p "$WINEPREFIX"
  wineserver -p
  # Wine's own services and desktop start now, with no terminal or pipe of
  # ours open: started later by a test, they would hold its output open.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-session: making the Wine prefix $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
  else
    wineboot </dev/null >/dev/null 2>&1
  fi
  wine_session_window_manager
  # Wine closes the desktop when the last program on it ends; the next
  # program with a window starts it again, and the desktop holds that
  # program's output open for seconds. A windowless program that waits until
  # the session ends keeps the desktop up.
  wine cmd.exe /c ping -n 1000000 127.0.0.1 </dev/null >/dev/null 2>&1 &
}

# On the virtual display no window manager runs: Wine would wait two seconds
# for one on every window it shows or hides, so it manages the windows itself
# there. On a real desktop the window manager does.
wine_session_window_manager() {
  local key='HKCU\Software\Wine\X11 Driver'
  local set=no
  grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null && set=yes
  if [ -n "$wine_session_xvfb_pid" ] && [ "$set" = no ]; then
    wine reg add "$key" /v Managed /d N /f </dev/null >/dev/null 2>&1
  elif [ -z "$wine_session_xvfb_pid" ] && [ "$set" = yes ]; then
    wine reg delete "$key" /v Managed /f </dev/null >/dev/null 2>&1 || true
  fi
}
