# shellcheck shell=bash
# Shared by the tests that drive the real application's window under Xvfb (sourced, not run).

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
