#!/usr/bin/env bash
# scripts/backend on a running backend: `up` again changes nothing and prints
# the same five lines; secrets stay in files of mode 0600 and appear in no
# output or log.
set -euo pipefail
source_dir=${SARVELIN_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
env_file=$source_dir/build/backend.env
if [[ ! -s $env_file ]]; then
  echo "SKIP: no local backend ($env_file is missing; run scripts/backend up > build/backend.env)"
  exit 0
fi
data=$source_dir/backend/data
fail() { echo "FAIL: $*"; exit 1; }

"$source_dir/scripts/backend" status 2>/dev/null || fail "status does not report both parts running"
pid_before=$(cat "$data/gateway.pid")
out=$("$source_dir/scripts/backend" up 2>/dev/null)
[[ $(wc -l <<<"$out") -eq 5 ]] || fail "up printed $(wc -l <<<"$out") lines"
for key in BACKEND_URL BACKEND_ANON_KEY BACKEND_CA BACKEND_OUTBOX BACKEND_TOKEN_ATTEMPTS; do
  grep -q "^$key=" <<<"$out" || fail "up did not print $key"
done
diff <(sort <<<"$out") <(sort "$env_file") >/dev/null || fail "a second up printed other values"
[[ $(cat "$data/gateway.pid") == "$pid_before" ]] || fail "a second up restarted the gateway"

for secret in jwt_secret db_admin_password authenticator_password service_key anon_key; do
  file=$data/secrets/$secret
  [[ $(stat -c %a "$file") == 600 ]] || fail "$secret has mode $(stat -c %a "$file")"
  [[ $secret == anon_key ]] && continue
  value=$(cat "$file")
  grep -qF -- "$value" <<<"$out" && fail "up printed $secret"
  grep -qF -- "$value" "$data/gateway.log" && fail "the gateway log holds $secret"
done
[[ $(stat -c %a "$data/tls/server.key") == 600 ]] || fail "the TLS key is readable by others"
echo "1 passed, 0 failed"
