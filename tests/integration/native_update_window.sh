#!/usr/bin/env bash
# The real application in its window under Xvfb against a release feed of this run (HTTPS on
# loopback, its bundle signed with a key made here and handed to the updater as its setting):
# after sign-in the corner panel offers the newer version; once the feed names the running
# version, the manual check at the foot of the settings page reports it up to date.
# The page's text is read the way a person copies it: select all, copy, read the clipboard.
set -euo pipefail
src=${SARVELIN_SOURCE_DIR:?}
build=${SARVELIN_BUILD_DIR:?}
# shellcheck source=lib/app_window.sh
source "$src/tests/integration/lib/app_window.sh"
demo_backend_under_xvfb "$@"

scratch=$(mktemp -d)
win=""
# The application and the feed end before their folders are removed.
trap 'end_jobs_and_remove "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_CONFIG_HOME=$scratch/home/config XDG_CACHE_HOME=$scratch/home/cache
mkdir -p "$HOME"
fail() {
  echo "FAIL: $*"
  echo "== page text"; page_text || true
  echo "== feed requests"; cat "$feed/requests.log" 2>/dev/null || true
  echo "== application"; cat "$scratch/app.log" 2>/dev/null || echo "(not started)"
  exit 1
}

# The feed: a certificate authority and a certificate for 127.0.0.1, a signing key, and one
# release folder whose latest.json the test rewrites.
feed=$scratch/feed
mkdir -p "$feed/current" "$scratch/bundle/sarvelin" "$scratch/installed/sarvelin"
quiet() { "$@" > "$scratch/tool.log" 2>&1 || { cat "$scratch/tool.log"; fail "$1 failed"; }; }
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=Sarvelin test feed CA" \
  -keyout "$scratch/ca.key" -out "$scratch/ca.crt"
quiet openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$scratch/feed.key" -out "$scratch/feed.csr"
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > "$scratch/feed.ext"
quiet openssl x509 -req -in "$scratch/feed.csr" -CA "$scratch/ca.crt" -CAkey "$scratch/ca.key" -CAcreateserial -days 2 \
  -extfile "$scratch/feed.ext" -out "$scratch/feed.crt"
quiet minisign -G -W -f -p "$scratch/release.pub" -s "$scratch/release.key"
echo "99.0.0" > "$scratch/bundle/sarvelin/VERSION"
tar czf "$feed/current/sarvelin.tar.gz" -C "$scratch/bundle" sarvelin
quiet minisign -S -s "$scratch/release.key" -m "$feed/current/sarvelin.tar.gz" -x "$scratch/bundle.minisig" -t "sarvelin test release"

python3 "$src/tests/native/updater/update_feed.py" "$feed" "$scratch/feed.crt" "$scratch/feed.key" \
  > "$scratch/port" 2> "$scratch/feed.log" &
feed_server=$!
# The feed names its port once it listens; a busy machine may take a while to start Python.
deadline=$((SECONDS + 90))
until [[ -s $scratch/port ]]; do
  kill -0 "$feed_server" 2>/dev/null || { cat "$scratch/feed.log"; fail "the feed ended before it listened"; }
  ((SECONDS < deadline)) || { cat "$scratch/feed.log"; fail "the feed did not listen within 90 s"; }
  sleep 0.1
done
port=$(head -1 "$scratch/port")

# publish VERSION: the feed names VERSION, with the signed bundle for this platform.
publish() {
  python3 - "$1" "https://127.0.0.1:$port/current/sarvelin.tar.gz" "$scratch/bundle.minisig" "$feed/current/latest.json" <<'EOF'
import base64, json, os, sys
version, url, signature, target = sys.argv[1:]
manifest = {"version": version, "notes": "Îmbunătățiri", "pub_date": "2026-12-01T10:00:00Z",
            "platforms": {"linux-x86_64": {"url": url, "signature": base64.b64encode(open(signature, "rb").read()).decode()}}}
with open(target + ".new", "w") as out:
    json.dump(manifest, out)
os.replace(target + ".new", target)
EOF
}
manifest_requests() {
  local count
  count=$(grep -c '^/current/latest.json$' "$feed/requests.log" 2>/dev/null) || true
  echo "${count:-0}"
}
publish "99.0.0"

# The window trusts both the backend's and the feed's authority; the updater takes this run's
# feed, its public key (the setting's form: the key file in base64) and a scratch install folder.
cat "$BACKEND_CA" "$scratch/ca.crt" > "$scratch/authorities.pem"
export SARVELIN_EXTRA_CA_FILE=$scratch/authorities.pem
export SARVELIN_UPDATE_ENDPOINT=https://127.0.0.1:$port/current/latest.json
SARVELIN_UPDATE_PUBKEY=$(base64 -w0 "$scratch/release.pub")
export SARVELIN_UPDATE_PUBKEY
export SARVELIN_INSTALL_DIR=$scratch/installed/sarvelin
# The page's console goes to the application's log, which a failure prints.
export SARVELIN_WEB_CONSOLE=1

"$build/sarvelin" > "$scratch/app.log" 2>&1 &
win=$(window_id) || fail "the window did not open"
sign_in_form_shown || fail "the sign-in form was not shown"
[[ $(manifest_requests) == 0 ]] || fail "the feed was asked before anyone signed in"
type_sign_in "$DEMO_LOGIN" "$DEMO_PASSWORD" || fail "the sign-in did not take"

# The automatic check after sign-in offers the newer version in the corner panel.
wait_for_text '^Versiune: v99\.0\.0$' || fail "the panel did not offer the newer version"
text=$(page_text)
grep -qx 'Actualizare disponibilă' <<< "$text" || fail "the panel has no title"
grep -qx 'Instalează acum' <<< "$text" || fail "the panel offers no installation"
grep -qx 'Mai târziu' <<< "$text" || fail "the panel offers no 'Mai târziu'"

# The settings page, loaded and scrolled to its foot, where the version and the manual check stand.
xdotool mousemove --window "$win" 70 362 click 1
wait_for_text '^Salvează setările$' || fail "the settings page did not open"
wait_for_text '^Sarvelin v[0-9]' || fail "the settings page shows no version"
version=$(page_text | sed -n 's/^Sarvelin v\([0-9][^ ]*\)$/\1/p' | head -1)
[[ -n $version ]] || fail "the version line could not be read"
xdotool mousemove --window "$win" 700 400
xdotool click --repeat 60 --delay 10 5
screen_settled || fail "the settings page did not come to rest after scrolling"

# The feed now names the running version: the manual check reports it up to date.
publish "$version"
before=$(manifest_requests)
xdotool mousemove --window "$win" 320 762 click 1
xdotool key Tab
xdotool key Return
# No click of wait_for_text may overtake the two keys.
keys_arrived > /dev/null || fail "the page did not take the keys of the manual check"
wait_for_text "^Sunteți la zi \\(v${version//./\\.}\\)$" || fail "the manual check did not report v$version up to date"
(( $(manifest_requests) > before )) || fail "the manual check did not ask the feed"
page_text | grep -q 'Versiune: v99' && fail "the panel still offers the newer version after the manual check"
[[ $(ls -A "$scratch/installed/sarvelin") == "" ]] || fail "something was installed without being asked"
echo "native update window: all checks passed"
