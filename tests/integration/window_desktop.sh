#!/usr/bin/env bash
# The real application's window as a desktop program, under Xvfb against the local backend:
# - a student's link given to a start with no window open shows that student (stored session),
#   once;
# - a second start brings the running window back from minimised and to the top;
# - the first window fits small screens (1366 x 768, 1024 x 700), a moved and resized window
#   comes back so after a restart, a stored size larger than the screen is capped and a damaged
#   geometry file is ignored;
# - the registered desktop entry names an installed icon and the window's class;
# - a right click shows the engine's menu only where it holds what works here: on a field and on
#   selected text, never on a link or on the page's plain text.
set -euo pipefail
src=${SARVELIN_SOURCE_DIR:?}
build=${SARVELIN_BUILD_DIR:?}
# shellcheck source=lib/app_window.sh
source "$src/tests/integration/lib/app_window.sh"
demo_backend_under_xvfb "$@"

scratch=$(mktemp -d)
trap 'end_jobs_and_remove "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
# (SARVELIN_LOG=info: the shell logs every right click's menu, which the test reads)
export SARVELIN_EXTRA_CA_FILE=$BACKEND_CA SARVELIN_WEB_CONSOLE=1 SARVELIN_LOG=info
app_data=$XDG_DATA_HOME/ro.sarvelin.desktop
geometry_file=$app_data/window.json
win="" screen_server="" screen_log=""
app=""
fail() {
  echo "FAIL: $*"
  if [[ -n $win ]]; then echo "== page text"; page_text || true; fi
  for app_log in "$scratch"/app*.log; do [[ -f $app_log ]] && { echo "== application ($(basename "$app_log"))"; cat "$app_log"; }; done
  if [[ -n $screen_server ]]; then
    kill -0 "$screen_server" 2>/dev/null && echo "== display server $DISPLAY: running" || echo "== display server $DISPLAY: ended"
    cat "$screen_log" 2>/dev/null || true
  fi
  exit 1
}
sql() { "$src/scripts/backend" psql -X -q -t -A -v ON_ERROR_STOP=1 -c "$1"; }

# until COMMAND... succeeds, up to 60 s (checked every 0.2 s).
eventually() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# start_app NAME [ARGS...]: the application in the background, its output in $scratch/NAME.log.
start_app() {
  local name=$1
  shift
  "$build/sarvelin" "$@" > "$scratch/$name.log" 2>&1 &
  app=$!
}

# stop_app: ends the running application and waits for it (its single-instance socket goes too).
stop_app() {
  [[ -n $app ]] || return 0
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app="" win=""
}

# geometry WINDOW: "X Y WIDTH HEIGHT" of the window on screen.
geometry() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9-]+$')"
  echo "$X $Y $WIDTH $HEIGHT"
}

# x_facts WINDOW: the window's class (WM_CLASS), and whether it is the topmost of the screen's
# shown windows ("top" or "below"), read straight from the X server.
x_facts() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
class ClassHint(ctypes.Structure):
    _fields_ = [('res_name', ctypes.c_char_p), ('res_class', ctypes.c_char_p)]
class Attributes(ctypes.Structure):  # XWindowAttributes, up to map_state and the rest as room
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int),
                ('border_width', ctypes.c_int), ('depth', ctypes.c_int), ('visual', ctypes.c_void_p),
                ('root', ctypes.c_ulong), ('class_', ctypes.c_int), ('bit_gravity', ctypes.c_int),
                ('win_gravity', ctypes.c_int), ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong),
                ('backing_pixel', ctypes.c_ulong), ('save_under', ctypes.c_int), ('colormap', ctypes.c_ulong),
                ('map_installed', ctypes.c_int), ('map_state', ctypes.c_int), ('rest', ctypes.c_long * 8)]
x.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ClassHint)]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
hint = ClassHint()
x.XGetClassHint(display, window, ctypes.byref(hint))
root, parent = ctypes.c_ulong(), ctypes.c_ulong()
children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
x.XQueryTree(display, x.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
             ctypes.byref(count))
shown = []
for i in range(count.value):  # bottom to top
    attributes = Attributes()
    if x.XGetWindowAttributes(display, children[i], ctypes.byref(attributes)) and attributes.map_state == 2:
        shown.append(children[i])
print((hint.res_class or b'').decode(), 'top' if shown and shown[-1] == window else 'below')
PY
}

# cover_screen: a plain window over the whole screen, shown until the test ends.
cover_screen() {
  python3 - > "$scratch/cover.id" <<'PY' &
import ctypes, signal, sys
x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1400, 900, 0, 0, 0)
x.XMapRaised(display, window)
x.XSync(display, 0)
print(window, flush=True)
signal.sigwait({signal.SIGTERM})
PY
  eventually test -s "$scratch/cover.id"
}

# on_screen WIDTHxHEIGHT COMMAND...: runs COMMAND with DISPLAY set to a private Xvfb of that size.
on_screen() {
  local size=$1 dir
  shift
  dir=$(mktemp -d "$scratch/xvfb.XXXXXX")
  # -noreset, as for the test's own display: the application is stopped and started again here.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
  local server=$! outer=$DISPLAY
  screen_server=$server screen_log=$dir/xvfb.log
  eventually test -s "$dir/display" || fail "Xvfb at $size did not start: $(cat "$dir/xvfb.log")"
  DISPLAY=:$(head -1 "$dir/display")
  eventually xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb at $size (display $DISPLAY) takes no clients"
  "$@"
  DISPLAY=$outer screen_server=""
  kill "$server"
  wait "$server" 2>/dev/null || true
}

# inside W H "X Y WIDTH HEIGHT": the rectangle lies wholly on a W x H screen.
inside() {
  local x y w h
  read -r x y w h <<<"$3"
  ((x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= $1 && y + h <= $2))
}

geometry_stored() { grep -q "$1" "$geometry_file" 2>/dev/null; }

# --- The window's size on small screens, and what is remembered between starts. ---
fits_small_screen() {
  local width=$1 height=$2 got
  rm -f "$geometry_file"
  start_app "app-first-$width"
  win=$(window_id) || fail "the window did not open on a ${width}x${height} screen"
  got=$(geometry "$win")
  inside "$width" "$height" "$got" || fail "the first window on a ${width}x${height} screen is at $got"
  echo "first window on ${width}x${height}: $got"
  stop_app
}
on_screen 1366x768 fits_small_screen 1366 768
on_screen 1024x700 fits_small_screen 1024 700

restored_after_restart() {
  local got
  rm -f "$geometry_file"
  start_app app-resized
  win=$(window_id) || fail "the window did not open"
  xdotool windowsize "$win" 1100 720
  xdotool windowmove "$win" 120 30
  eventually geometry_stored '"x":120,"y":30,"width":1100,"height":720' ||
    fail "the moved and resized window was not remembered: $(cat "$geometry_file" 2>/dev/null)"
  stop_app
  start_app app-restored
  win=$(window_id) || fail "the window did not open again"
  got=$(geometry "$win")
  [[ $got == "120 30 1100 720" ]] || fail "the window came back at $got, not at 120 30 1100 720"
  stop_app
}
on_screen 1366x768 restored_after_restart

capped_on_small_screen() {
  local got
  printf '{"x":-300,"y":200,"width":2400,"height":1500,"maximized":false}' > "$geometry_file"
  start_app app-capped
  win=$(window_id) || fail "the window did not open with a large stored size"
  got=$(geometry "$win")
  [[ $got == "0 0 1024 700" ]] || fail "a stored size larger than the screen came back at $got"
  stop_app
  # A damaged file is the same as none: the first window's size.
  printf '{"x":10,"y":10,"width":' > "$geometry_file"
  start_app app-damaged
  win=$(window_id) || fail "the window did not open with a damaged geometry file"
  got=$(geometry "$win")
  inside 1024 700 "$got" || fail "with a damaged geometry file the window is at $got"
  stop_app
}
on_screen 1024x700 capped_on_small_screen

# --- A student's link given to a start with no window open. ---
read -r student_id student_name < <(sql "SELECT s.id, s.first_name || ' ' || s.last_name FROM public.students s
  JOIN public.users u ON u.school_id = s.school_id
  WHERE lower(u.email) = lower('$DEMO_LOGIN') AND u.deleted_at IS NULL ORDER BY s.created_at, s.id LIMIT 1" | tr '|' ' ')
[[ -n $student_id ]] || fail "the demo school has no student"

# --- The web engine's own menu on a right click, read from the shell's log of each one:
# "context menu on KIND: offered ACTIONS; shown ACTIONS" (KIND: editable, link, selection,
# document, ...), and "context menu closed" once a shown menu goes. ---
# log_count PATTERN: how many lines of the running application's log match PATTERN.
log_count() { grep -c -- "$1" "$scratch/$app_log.log" 2>/dev/null || true; }
more_than() { (($(log_count "$1") > $2)); }

# right_click X Y: right-clicks (X, Y) of window $win and prints the shell's record of that click,
# "KIND: offered ACTIONS; shown ACTIONS". A menu that was shown is closed with Escape, pressed
# again while the menu stays (a key that came before the menu took the keyboard went to the
# page), and its closing awaited.
right_click() {
  local before closed deadline line
  before=$(log_count '\] context menu on ')
  closed=$(log_count '\] context menu closed$')
  xdotool mousemove --window "$win" "$1" "$2" click 3
  eventually more_than '\] context menu on ' "$before" || { echo "no record of a right click at ($1, $2)"; return 1; }
  line=$(grep -- '\] context menu on ' "$scratch/$app_log.log" | sed -n "$((before + 1))p")
  line=${line#*context menu on }
  if [[ $line != *"; shown nothing" ]]; then
    deadline=$((SECONDS + 60))
    until more_than '\] context menu closed$' "$closed"; do
      ((SECONDS < deadline)) || { echo "the menu shown at ($1, $2) did not close"; return 1; }
      xdotool key Escape
      for _ in $(seq 1 20); do more_than '\] context menu closed$' "$closed" && break; sleep 0.1; done
    done
  fi
  echo "$line"
}

# menu_at X Y KIND SHOWN: a right click at (X, Y) lands on KIND and shows SHOWN (or "nothing").
menu_at() {
  local got
  got=$(right_click "$1" "$2") || fail "$got"
  [[ ${got%%:*} == "$3" ]] || fail "the right click at ($1, $2) landed on ${got%%:*}, not on $3 (the page's layout moved?)"
  [[ ${got##*; shown } == "$4" ]] || fail "a right click on $3 showed ${got##*; shown }, not $4 ($got)"
  echo "right click on $3: shows $4"
}

# On the sign-in form (1280 x 772 window): the e-mail field, the sign-up link, the title's plain
# text (the page's selection cleared first by a click on it), and then all the page selected.
right_clicks_show_only_what_works() {
  menu_at 640 380 editable 'cut,copy,paste,select-all'
  menu_at 697 576 link nothing
  xdotool mousemove --window "$win" 640 281 click 1
  menu_at 640 281 document nothing
  # Selected with keys and copied, so that the right click cannot overtake the selection.
  keys_arrived > /dev/null || fail "the page could not be selected"
  menu_at 640 281 selection copy
}

rm -f "$geometry_file"
app_log='app-sign-in'
start_app "$app_log"
win=$(window_id) || fail "the window did not open"
sign_in_form_shown || fail "the sign-in form was not shown"
right_clicks_show_only_what_works
type_sign_in "$DEMO_LOGIN" "$DEMO_PASSWORD" || fail "the sign-in did not take"
# (the session's key "sarvelin-auth" in the engine's storage files, as UTF-8 or UTF-16)
session_stored() { grep -rqaP 's\x00?a\x00?r\x00?v\x00?e\x00?l\x00?i\x00?n\x00?-\x00?a\x00?u\x00?t\x00?h' "$app_data" 2>/dev/null; }
eventually session_stored || fail "the session was not written to the window's storage"

# The desktop entry, registered by the first start.
entry=$XDG_DATA_HOME/applications/sarvelin-handler.desktop
icon=$XDG_DATA_HOME/icons/hicolor/64x64/apps/sarvelin.png
eventually test -s "$entry" || fail "no desktop entry was registered"
eventually test -s "$icon" || fail "the entry's icon was not installed"
grep -qx 'Icon=sarvelin' "$entry" || fail "the desktop entry names no icon: $(cat "$entry")"
read -r window_class _ < <(x_facts "$win")
[[ -n $window_class ]] || fail "the window has no class"
grep -qx "StartupWMClass=$window_class" "$entry" || fail "the entry's StartupWMClass is not the window's class $window_class: $(cat "$entry")"
stop_app

start_app app-link "sarvelin://students/$student_id"
win=$(window_id) || fail "the window did not open for the link"
wait_for_text "^$student_name\$" || fail "the link's student ($student_name) was not shown"
echo "a link given at start showed $student_name"

# --- A second start brings the running window to the front. ---
# From minimised (under X a minimised window is unmapped: no longer shown).
xdotool windowunmap "$win"
eventually bash -c "! xdotool search --onlyvisible --name '^Sarvelin$' >/dev/null 2>&1" || fail "the window did not go away"
"$build/sarvelin" > "$scratch/app-second-1.log" 2>&1 || fail "the second start failed"
eventually xdotool search --onlyvisible --name '^Sarvelin$' >/dev/null || fail "a second start did not bring the minimised window back"
# From behind another window; its link goes to the running window, which then leaves the
# student once for the dashboard (the link given at start is not delivered again).
cover_screen || fail "no covering window"
[[ $(x_facts "$win") == *" below" ]] || fail "the covering window is not above the application's"
"$build/sarvelin" sarvelin://dashboard > "$scratch/app-second-2.log" 2>&1 || fail "the second start with a link failed"
on_top() { [[ $(x_facts "$win") == *" top" ]]; }
eventually on_top || fail "a second start did not raise the window above the other one"
wait_for_text '^Bine ai venit în sistemul de management$' || fail "the running window did not take the second start's link"
screen_settled || true
page_text | grep -qx "$student_name" && fail "the link given at start was delivered again"
stop_app
echo "window desktop: all checks passed"
