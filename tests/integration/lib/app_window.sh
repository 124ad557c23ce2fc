# shellcheck shell=bash
# Shared by the tests that drive the real application's window under Xvfb (sourced, not run).

# demo_backend_under_xvfb "$@" (the script's own arguments): skips the script when the local
# backend is not running, runs it again under Xvfb when there is no display, then exports the
# backend's settings and sets DEMO_LOGIN and DEMO_PASSWORD (the demo school's administrator).
demo_backend_under_xvfb() {
  # shellcheck disable=SC2154  # $src is the caller's source folder
  if [[ ! -f "$src/build/backend.env" ]]; then echo "SKIP: the local backend is not running (no build/backend.env)"; exit 0; fi
  if [[ -z "${DISPLAY:-}" ]]; then exec xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" "$@"; fi
  set -a; source "$src/build/backend.env"; set +a
  eval "$("$src/scripts/backend" demo 2>/dev/null | grep -E '^DEMO_(LOGIN|PASSWORD)=')"
}

# window_id: waits up to 20 s for the application's window; prints its X id.
window_id() {
  for _ in $(seq 1 100); do
    local id
    id=$(xdotool search --name '^Sarvelin$' 2>/dev/null | head -1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

# page_result LOG KEY: waits up to 60 s for the test page's line "RESULT ["KEY",VALUE]" in LOG
# (the page's console, with SARVELIN_WEB_CONSOLE set); prints VALUE.
page_result() {
  for _ in $(seq 1 300); do
    local line
    line=$(grep -o "RESULT \[\"$2\",.*\]" "$1" 2>/dev/null | tail -1 || true)
    if [[ -n $line ]]; then line=${line#RESULT \[\"$2\",}; echo "${line%]}"; return 0; fi
    sleep 0.2
  done
  return 1
}

# page_text: the page's whole text, copied as a person would: a click on a spot of window $win
# that holds no control (the sidebar's empty middle, or the sign-in page's background), select
# all, copy, read the clipboard.
page_text() {
  # shellcheck disable=SC2154  # $win is the caller's window
  xdotool mousemove --window "$win" 125 560 click 1
  xdotool key ctrl+a
  sleep 0.2
  xdotool key ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

# wait_for_text PATTERN: until the page shows a line matching PATTERN (grep -E).
wait_for_text() {
  for _ in $(seq 1 60); do
    page_text | grep -qE "$1" && return 0
    sleep 1
  done
  return 1
}

# sign_in_form_shown: until window $win shows the sign-in form itself (it shows a spinner at once).
sign_in_form_shown() {
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  wait_for_text '^Autentificare$'
}

# type_sign_in LOGIN PASSWORD: into the shown sign-in form, typed like a person, then submitted.
type_sign_in() {
  xdotool mousemove --window "$win" 640 380 click 1
  xdotool type --delay 20 "$1"
  xdotool key Tab
  xdotool type --delay 20 "$2"
  xdotool key Return
}
