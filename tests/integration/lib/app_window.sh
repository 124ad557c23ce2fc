# shellcheck shell=bash
# Shared by the tests that drive the real application's window under Xvfb (sourced, not run).
# Every wait here is for something the test can see, up to a bound generous enough for a busy
# two-core machine; none is a fixed pause.

# shellcheck source=display.sh
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"

# demo_backend_under_xvfb "$@" (the script's own arguments): skips the script when the local
# backend is not running, runs it again on a display of its own when there is none, then exports
# the backend's settings and sets DEMO_LOGIN and DEMO_PASSWORD (the demo school's administrator).
demo_backend_under_xvfb() {
  # shellcheck disable=SC2154  # $src is the caller's source folder
  if [[ ! -f "$src/build/backend.env" ]]; then echo "SKIP: the local backend is not running (no build/backend.env)"; exit 0; fi
  own_display "$@"
  set -a; source "$src/build/backend.env"; set +a
  eval "$("$src/scripts/backend" demo 2>/dev/null | grep -E '^DEMO_(LOGIN|PASSWORD)=')"
}

# window_id: waits up to 60 s for the application's window; prints its X id.
window_id() {
  local deadline=$((SECONDS + 60)) id
  while ((SECONDS < deadline)); do
    id=$(xdotool search --onlyvisible --name '^Sarvelin$' 2>/dev/null | head -1 || true)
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

# copied [-w SECONDS] KEYS...: presses KEYS (which end in a copy) and prints what reached the
# clipboard, or nothing when nothing did within SECONDS (15). The clipboard holds a marker of ours
# first (xclip claims it from a background process, so the keys wait until it reads back), and an
# earlier copy is never taken for this one.
copied() {
  local marker="(nothing copied $RANDOM$RANDOM)" text deadline bound=15
  if [[ $1 == -w ]]; then bound=$2; shift 2; fi
  printf '%s' "$marker" | xclip -i -selection clipboard >/dev/null 2>&1
  deadline=$((SECONDS + 10))
  until [[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "$marker" ]]; do
    ((SECONDS < deadline)) || { echo "the clipboard did not take a marker" >&2; return 0; }
    sleep 0.05
  done
  xdotool key "$@"
  deadline=$((SECONDS + bound))
  while ((SECONDS < deadline)); do
    text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    if [[ -n $text && $text != "$marker" ]]; then printf '%s\n' "$text"; return 0; fi
    sleep 0.1
  done
}

# keys_arrived: until the page has taken every key sent to the window so far, up to 90 s. The
# engine hands keys to the page one at a time, each after the page has answered the one before,
# but hands a click over at once: on a busy machine a click sent after keys overtakes those still
# waiting, moves the focus, and they land elsewhere (a password typed, then Return, then a click
# to read the page: the rest of the password and the Return went to the page's background, and
# the form was never sent). A copy made with keys comes after them, so once it has reached the
# clipboard they have all arrived. It selects all and copies: the focus must not be in a password
# field, which copies nothing. Prints what was copied.
keys_arrived() {
  local text
  text=$(copied -w 90 ctrl+a ctrl+c)
  [[ -n $text ]] || { echo "the page did not take the keys sent to it within 90 s" >&2; return 1; }
  printf '%s\n' "$text"
}

# page_text: the page's whole text, copied as a person would: a click on a spot of window $win
# that holds no control (the sidebar's empty middle, or the sign-in page's background), select
# all, copy, read the clipboard.
page_text() {
  # shellcheck disable=SC2154  # $win is the caller's window
  xdotool mousemove --window "$win" 125 560 click 1
  copied ctrl+a ctrl+c
}

# wait_for_text PATTERN [SECONDS]: until the page shows a line matching PATTERN (grep -E), up to
# SECONDS (90). When it does not, prints what the page showed last.
wait_for_text() {
  local deadline=$((SECONDS + ${2:-90})) text=""
  while ((SECONDS < deadline)); do
    text=$(page_text)
    grep -qE "$1" <<<"$text" && return 0
    sleep 0.5
  done
  echo "no line matching $1 within ${2:-90} s; the page showed last:"
  sed 's/^/    /' <<<"${text:-(nothing was copied)}"
  return 1
}

# sign_in_form_shown: until window $win shows the sign-in form itself (it shows a spinner at once).
sign_in_form_shown() {
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  wait_for_text '^Autentificare$'
}

# screen_settled: until two pictures of the screen (the test's own display, which holds only
# the application) taken a moment apart are the same: a scroll or an animation has ended. Up to
# 30 s.
screen_settled() {
  python3 - <<'PY'
import ctypes, hashlib, sys, time
x = ctypes.cdll.LoadLibrary('libX11.so.6')
libc = ctypes.CDLL(None)
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultScreen.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
class Image(ctypes.Structure):  # the head of XImage
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),
                ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit('no display')
screen = x.XDefaultScreen(display)
root = x.XDefaultRootWindow(display)
width, height = x.XDisplayWidth(display, screen), x.XDisplayHeight(display, screen)
def picture():
    pointer = x.XGetImage(display, root, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    image = Image.from_address(pointer)
    digest = hashlib.sha256(ctypes.string_at(image.data, image.bytes_per_line * image.height)).digest()
    libc.free(ctypes.c_void_p(image.data))
    libc.free(ctypes.c_void_p(pointer))
    return digest
deadline = time.monotonic() + 30
last = picture()
while time.monotonic() < deadline:
    time.sleep(0.3)
    now = picture()
    if now == last:
        sys.exit(0)
    last = now
sys.exit(1)
PY
}

# type_visible_field X Y TEXT: clicks the field at (X, Y) of window $win, types TEXT like a person
# and reads the field back (select all, copy); types it again while what arrived differs, three
# times at most.
type_visible_field() {
  local x=$1 y=$2 text=$3 attempt held
  for attempt in 1 2 3; do
    xdotool mousemove --window "$win" "$x" "$y" click 1
    xdotool key ctrl+a BackSpace
    xdotool type --delay 20 "$text"
    held=$(copied ctrl+a ctrl+c)
    [[ $held == "$text" ]] && return 0
    echo "attempt $attempt: the field at ($x, $y) held \"$held\", not what was typed"
  done
  return 1
}

# type_sign_in LOGIN PASSWORD: into the shown sign-in form, typed like a person, then submitted
# with Return from the login field. The login is read back after it is typed, and again after the
# password (Shift+Tab back to it): the engine takes keys in order, so once the login reads back
# the password's keys have all arrived. The engine copies nothing out of a password field, so the
# password itself is checked by its effect: the menu of the signed-in pages shows. No click is
# sent before a copy made with keys shows that the Return has arrived too (see keys_arrived).
# Once it has, the form either signs in or says why: a form that stands idle without a message
# ignored the Return, which fails. A message (a key of the password lost on the way reads as a
# refused password) has both fields typed again, three times at most; on a later attempt the
# password field is emptied first, key by key, so that what an earlier attempt left there is not
# sent with the password.
type_sign_in() {
  local attempt deadline text extra
  for attempt in 1 2 3; do
    type_visible_field 640 380 "$1" || return 1
    xdotool key Tab
    ((attempt == 1)) || xdotool key --repeat $((2 * ${#2} + 8)) --delay 20 BackSpace
    xdotool type --delay 20 "$2"
    xdotool key shift+Tab
    text=$(copied -w 90 ctrl+a ctrl+c)
    [[ $text == "$1" ]] || { echo "attempt $attempt: after the password the login field held \"$text\", not the login"; return 1; }
    xdotool key Return
    keys_arrived > /dev/null || return 1
    deadline=$((SECONDS + 90))
    while ((SECONDS < deadline)); do
      text=$(page_text)
      grep -qx 'Cursanți' <<<"$text" && return 0
      # The idle form's own lines; any other is its message.
      extra=$(grep -vxE 'Sarvelin|Sistem de Management|Școală de șoferi|Email|Parolă|Ai uitat parola\?|Autentificare|Nu aveți un cont\? Înregistrați-vă aici|' <<<"$text" || true)
      if grep -qx 'Autentificare' <<<"$text"; then
        if [[ -z $extra ]]; then
          echo "attempt $attempt: the form took the Return but neither signed in nor said why; it showed:"
          sed 's/^/    /' <<<"$text"
          return 1
        fi
        echo "attempt $attempt: the sign-in was refused; the page said:"
        sed 's/^/    /' <<<"$extra"
        continue 2
      fi
      sleep 0.5
    done
    echo "the signed-in pages did not show after the sign-in was sent"
    return 1
  done
  return 1
}
