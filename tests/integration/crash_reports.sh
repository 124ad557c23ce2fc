#!/usr/bin/env bash
# The crash reporter: silent without SENTRY_DSN; with it, a failed start-up is
# reported with the release and the environment "production".
set -euo pipefail
build=${SARVELIN_BUILD_DIR:?}
# shellcheck source=lib/display.sh
source "$(dirname "$0")/lib/display.sh"
own_display "$@"
scratch=$(mktemp -d)
trap 'end_jobs_and_remove "$scratch"' EXIT
export HOME=$scratch XDG_CACHE_HOME=$scratch/cache
touch "$scratch/not-a-folder"

# A one-shot collector on loopback that records request bodies.
cat > "$scratch/collector.py" <<'PY'
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        with open(sys.argv[2], 'ab') as f:
            f.write(self.path.encode() + b' ' + self.headers.get('X-Sentry-Auth', '').encode() + b'\n' + body + b'\n')
        self.send_response(200); self.end_headers(); self.wfile.write(b'{}')
    def log_message(self, *a): pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
open(sys.argv[1], 'w').write(str(s.server_address[1]))
s.serve_forever()
PY
python3 "$scratch/collector.py" "$scratch/port" "$scratch/reports" &
collector=$!
# The collector names its port once it listens; a busy machine may take a while to start it.
deadline=$((SECONDS + 60))
until [[ -s "$scratch/port" ]]; do
  kill -0 "$collector" 2>/dev/null || { echo "FAIL: the collector ended before it listened"; exit 1; }
  ((SECONDS < deadline)) || { echo "FAIL: the collector did not listen within 60 s"; exit 1; }
  sleep 0.1
done
port=$(cat "$scratch/port")

run_failing_start() {
  set +e
  XDG_DATA_HOME=$scratch/not-a-folder timeout 120 "$build/sarvelin" > "$scratch/app.log" 2>&1
  local code=$?
  set -e
  [[ $code == 101 ]] || { echo "FAIL: exit code $code"; cat "$scratch/app.log"; exit 1; }
}

unset SENTRY_DSN
run_failing_start
[[ ! -s "$scratch/reports" ]] || { echo "FAIL: reported without SENTRY_DSN"; exit 1; }

SENTRY_DSN="http://publickey@127.0.0.1:$port/42" run_failing_start
deadline=$((SECONDS + 30))
until [[ -s "$scratch/reports" ]] || ((SECONDS >= deadline)); do sleep 0.1; done
grep -q '^/api/42/store/ Sentry sentry_version=7, sentry_client=sarvelin@2.4.3, sentry_key=publickey' "$scratch/reports" || { echo "FAIL: no report"; cat "$scratch/reports" "$scratch/app.log"; exit 1; }
grep -q '"release":"sarvelin@2.4.3"' "$scratch/reports" || { echo "FAIL: release missing"; exit 1; }
grep -q '"environment":"production"' "$scratch/reports" || { echo "FAIL: environment missing"; exit 1; }
grep -q 'Failed to setup app: error encountered during setup hook: ' "$scratch/reports" || { echo "FAIL: message missing"; exit 1; }
echo "crash reports: all checks passed"
