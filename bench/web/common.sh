# Shared steps of the Chromium benchmarks: the local backend's settings, a web build that carries
# them, and the build served on a free loopback port (BENCH_WEB_PORT names one). Sourced.

# Reads build/backend.env; the backend must be running.
load_backend_env() {
  local env_file=$root/build/backend.env
  [[ -f $env_file ]] || { echo "no build/backend.env: start the backend with scripts/backend up > build/backend.env" >&2; exit 1; }
  set -a
  # shellcheck disable=SC1090
  source "$env_file"
  set +a
  export NODE_EXTRA_CA_CERTS=$BACKEND_CA
}

# Serves web/build, rebuilt first when it does not carry this backend's address; sets web_url.
serve_web() {
  cd "$root/web"
  if ! grep -rqs -- "$BACKEND_ANON_KEY" build/_app; then
    PUBLIC_BACKEND_URL=$BACKEND_URL PUBLIC_BACKEND_ANON_KEY=$BACKEND_ANON_KEY npm run build --silent >/dev/null
  fi
  serve_build
}

# Serves web/build as it is; sets web_url. A script's own clean-up goes in a function named
# bench_cleanup, run on exit.
serve_build() {
  cd "$root/web"
  serve_log=$(mktemp)
  node scripts/serve.mjs build "${BENCH_WEB_PORT:-0}" >"$serve_log" &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; rm -f "$serve_log"; if declare -F bench_cleanup >/dev/null; then bench_cleanup; fi' EXIT
  for _ in $(seq 1 100); do
    grep -q '^Serving' "$serve_log" && break
    sleep 0.1
  done
  web_url=$(sed -n 's/^Serving .* at //p' "$serve_log")
  [[ -n $web_url ]] || { echo "The web interface could not be served." >&2; exit 1; }
}
