# shellcheck shell=bash
# A display of its own for a test that opens windows (sourced, not run).

# own_display "$@" (the script's own arguments): with no DISPLAY set, runs the script again on a
# private Xvfb server and ends with the script's status. The server picks a free display number
# itself (-displayfd), so tests started side by side never race for the same one.
own_display() {
  [[ -n ${DISPLAY:-} ]] && return 0
  local dir server="" status=0
  dir=$(mktemp -d)
  # A stop while the server starts ends it too (a busy machine may take seconds to start it).
  trap 'kill "$server" 2>/dev/null; rm -rf "$dir"; exit 143' TERM INT
  # -noreset: by default the server resets when its last client leaves, and an application
  # started again at that moment (a restart, or a helper's client just gone) can be refused.
  Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
  server=$!
  # The server writes its number once it accepts clients.
  while [[ ! -s $dir/display ]] && kill -0 "$server" 2>/dev/null; do sleep 0.05; done
  if [[ ! -s $dir/display ]]; then
    echo "FAIL: Xvfb did not start:"
    cat "$dir/xvfb.log"
    rm -rf "$dir"
    exit 1
  fi
  # The script ends with this one (a test runner's timeout stops this process).
  DISPLAY=:$(head -1 "$dir/display") bash "$0" "$@" &
  local script=$!
  trap 'kill "$script" 2>/dev/null' TERM INT
  wait "$script" || status=$?
  # After a stop, the script's own clean-up runs before the display goes.
  wait "$script" 2>/dev/null || true
  trap - TERM INT
  if ! kill -0 "$server" 2>/dev/null; then
    echo "the display server ended before the test did; it said:"
    sed 's/^/    /' "$dir/xvfb.log"
  fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$dir"
  exit "$status"
}

# end_jobs_and_remove DIR: ends the script's background jobs (the application, its feeds) and
# removes its scratch folder. The application's web and network processes may still write into
# the folder while they exit, so the jobs are awaited and the removal is repeated until it holds,
# each up to a bound; a folder that still cannot be removed is left, never failing the test.
end_jobs_and_remove() {
  local dir=$1 deadline pids
  pids=$(jobs -p)
  if [[ -n $pids ]]; then
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
    deadline=$((SECONDS + 30))
    # shellcheck disable=SC2086
    while kill -0 $pids 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
  fi
  deadline=$((SECONDS + 30))
  until rm -rf "$dir" 2>/dev/null; do
    ((SECONDS < deadline)) || break
    sleep 0.2
  done
  return 0
}
