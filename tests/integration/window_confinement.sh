#!/usr/bin/env bash
# A page in the real window under Xvfb turns on the user's files what the native side offers it:
# the converter with its own arguments, the local database attaching, creating or loading other
# files, and PDF saves with hostile names and bytes while the desktop names the home folder as
# the download folder. Every attempt must be refused or confined, and no file may appear outside
# the data and download folders. The system opener is a stand-in that fails, as on a desktop
# without one. Then: closing the window while a document command runs asks first; without one,
# it closes at once.
set -euo pipefail
build=${SARVELIN_BUILD_DIR:?}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/display.sh
source "$here/lib/display.sh"
own_display "$@"
# shellcheck source=lib/app_window.sh
source "$here/lib/app_window.sh"

scratch=$(mktemp -d)
trap 'end_jobs_and_remove "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config
export XDG_CACHE_HOME=$scratch/home/.cache SARVELIN_WEB_CONSOLE=1
app=$build/tests/sarvelin-confinement-window-test
log=$scratch/window.log
fail() { echo "FAIL: $*"; cat "$log" 2>/dev/null; exit 1; }
data_dir=$XDG_DATA_HOME/ro.sarvelin.desktop
own_downloads=$HOME/Descărcări

# The desktop's user folders name the home folder itself for downloads.
mkdir -p "$XDG_CONFIG_HOME" "$HOME/elsewhere" "$scratch/bin"
echo 'XDG_DOWNLOAD_DIR="$HOME/"' > "$XDG_CONFIG_HOME/user-dirs.dirs"
printf '# the user'"'"'s own\n' > "$HOME/.bashrc"
python3 -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute("CREATE TABLE cookies (host TEXT)"); c.execute("INSERT INTO cookies VALUES (\"bank.example\")"); c.commit()' "$HOME/victim.sqlite"
printf '#!/bin/sh\necho "$@" >> "%s/opened"\necho "xdg-open: no method available" >&2\nexit 3\n' "$scratch" > "$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
# The converter holds its conversion until the test lets go, so that a document command runs
# while the window is asked to close (it gives up when the test has ended).
cat > "$scratch/bin/wkhtmltopdf" <<EOF
#!/bin/sh
touch "$scratch/converting"
i=0
while [ -d "$scratch/bin" ] && [ ! -e "$scratch/release" ] && [ \$i -lt 3000 ]; do sleep 0.1; i=\$((i + 1)); done
for last; do :; done
printf '%%PDF-1.4\n' > "\$last"
EOF
chmod +x "$scratch/bin/wkhtmltopdf"
export PATH=$scratch/bin:$PATH
listing() { (cd "$HOME" && find . | sort); }
listing > "$scratch/before"

expect() {
  local got
  got=$(page_result "$log" "$1") || fail "no result for $1"
  [[ $got == "$2" ]] || fail "$1: got $got, want $2"
}
expect_start() {
  local got
  got=$(page_result "$log" "$1") || fail "no result for $1"
  [[ $got == "$2"* ]] || fail "$1: got $got, want it to start with $2"
}
until_true() { for _ in $(seq 1 100); do "$@" && return 0; sleep 0.2; done; return 1; }
windows() { xdotool search --onlyvisible --name '^Sarvelin$' 2>/dev/null | wc -l; }
has_windows() { [[ $(windows) == "$1" ]]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

"$app" > "$log" 2>&1 &
pid=$!
expect busy true

acl='{"err":"Command plugin:shell|execute not allowed by ACL"}'
expect converter "$acl"
expect converter_post "$acl"
refused='{"err":"Statement refused: the local database may not open, create or load other files"}'
expect sql_load '{"ok":"sqlite:pagina.db"}'
for key in sql_attach_read sql_attach_new sql_attach_uri sql_vacuum_into sql_extension sql_temp_dir; do expect "$key" "$refused"; done
expect_start sql_read_attached '{"err":"no such table: v.cookies'
expect sql_select '{"ok":[{"v":"păstrat"}]}'

not_opened="{\"err\":\"Failed to open PDF: $own_downloads"
expect_start probe "$not_opened/probe.pdf: xdg-open: no method available"
expect save_shell_script '{"err":"Invalid PDF data: the bytes do not begin with %PDF-"}'
expect_start save_dot_name "$not_opened/bashrc.pdf: "
expect_start save_launcher "$not_opened/x.desktop.pdf: "
expect_start save_newline "$not_opened/a_b.pdf: "
expect_start save_device "$not_opened/CON.pdf: "
expect_start save_again "$not_opened/probe (2).pdf: "
expect save_traversal '{"err":"Invalid filename"}'
expect download_home_file '{"err":"File path is outside allowed directories"}'
expect open_home_file '{"err":"File path is outside allowed directories"}'

# The saved files are PDFs in the application's own download folder, each handed to the opener.
for name in probe.pdf bashrc.pdf x.desktop.pdf a_b.pdf CON.pdf "probe (2).pdf"; do
  [[ $(head -c 5 "$own_downloads/$name") == %PDF- ]] || fail "$name is not a PDF in $own_downloads"
  grep -qxF "$own_downloads/$name" "$scratch/opened" || fail "$name was not handed to the opener"
done
[[ $(cat "$HOME/.bashrc") == "# the user's own" ]] || fail "the home folder's .bashrc was changed"

# Nothing appeared outside the data and download folders (the web view's cache and the desktop's
# own records of the session aside). The application registers its link handler a few seconds
# after start: its desktop entry, its icon and the desktop's handler list may appear or not,
# depending on how long the test ran, and are the application's own doing, not the page's
# (xdg-mime writes the handler list as mimeapps.list.new first, so that name may be seen too).
listing > "$scratch/after"
new=$(comm -13 "$scratch/before" "$scratch/after" |
  grep -vE '^\./(\.local/share/ro\.sarvelin\.desktop|Descărcări|\.cache)(/|$)|^\./\.local(/share)?$' |
  grep -vE '^\./\.local/share/(applications|icons)(/|$)|^\./\.config/mimeapps\.list(\.new)?$' || true)
[[ -z $new ]] || fail "files appeared outside the data and download folders: $new"

# Closing while a document command runs asks; "no" keeps the window, "close" closes it.
until_true test -e "$scratch/converting" || fail "the page's document command did not reach the converter"
win=$(window_id) || fail "no window"
# Asks the window to close and sets $question to the question's window. Not run in a command
# substitution, so that a failure here reports itself and ends the test.
ask_to_close() {
  python3 "$here/lib/close_window.py" "$win"
  local waited=0
  until has_windows 2; do
    ((waited++ < 300)) || fail "closing during document work did not ask"
    sleep 0.2
  done
  question=$(xdotool search --onlyvisible --name '^Sarvelin$' | grep -vx "$win" | head -1 || true)
  [[ -n $question ]] || fail "the question's window was not found"
}
# answer QUESTION KEYS...: types KEYS into the question until it goes away. On a busy machine a
# key sent as the question appears can reach it before it takes keyboard input, so a key that did
# nothing is sent again; a question that stays through every try fails the test.
answer() {
  local question=$1; shift
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$question" 2>/dev/null || true
    xdotool key "$@"
    for _ in $(seq 1 25); do
      has_windows 2 || return 0
      sleep 0.2
    done
  done
  return 1
}
ask_to_close
answer "$question" Escape || fail "the question did not go away"
until_true has_windows 1 || fail "the window closed although the user said no"
# "Închide" is the second button. Should a Return land before Tab moved the focus, the question
# went away on "Anulează" and the window stays: ask again.
for _ in 1 2 3; do
  ask_to_close
  answer "$question" Tab Return || fail "the question did not go away"
  until_true has_windows 0 && break
done
has_windows 0 || fail "the window stayed open although the user chose to close"
# The command the user chose to cut short ends before the application does.
touch "$scratch/release"
until_true ended "$pid" || fail "the application did not end after its window closed"
wait "$pid" || fail "the application did not end cleanly"

# Without document work, closing closes at once.
"$app" > "$log" 2>&1 &
pid=$!
expect idle true
win=$(window_id) || fail "no window"
python3 "$here/lib/close_window.py" "$win"
until_true ended "$pid" || fail "the window did not close"
wait "$pid" || fail "the application did not end cleanly"
echo "window confinement: all checks passed"
