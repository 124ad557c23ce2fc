#!/usr/bin/env bash
# The record of an update check against the local backend, through the real
# command: the signed-in user's own school's row changes, another school's
# row does not, and an expired session is refused.
set -euo pipefail

source_dir=${SARVELIN_SOURCE_DIR:?}
build_dir=${SARVELIN_BUILD_DIR:-$source_dir/build}
env_file=$source_dir/build/backend.env
if [[ ! -s $env_file ]]; then
  echo "SKIP: no local backend (build/backend.env is missing; scripts/backend up > build/backend.env)"
  exit 0
fi
# shellcheck disable=SC1090
source "$env_file"
: "${BACKEND_URL:?}" "${BACKEND_ANON_KEY:?}" "${BACKEND_CA:?}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data SARVELIN_EXTRA_CA_FILE=$BACKEND_CA
invoke=$build_dir/sarvelin-invoke

fail() { echo "FAIL: $*"; exit 1; }

# api METHOD PATH [BODY] [TOKEN]: prints the body, then the status on its own line.
api() {
  local args=(-sS --cacert "$BACKEND_CA" -X "$1" "$BACKEND_URL$2" -H "apikey: $BACKEND_ANON_KEY"
              -H "Content-Type: application/json" -w '\n%{http_code}')
  [[ -n ${3:-} ]] && args+=(-d "$3")
  [[ -n ${4:-} ]] && args+=(-H "Authorization: Bearer $4")
  curl "${args[@]}"
}
body() { sed '$d' <<< "$1"; }
status() { tail -n1 <<< "$1"; }
field() { python3 -c 'import json,sys; v=json.load(sys.stdin); print(eval("v"+sys.argv[1]) if v else "")' "$1"; }

# A new account and its school, as the school sign-up does it; prints "token school_id".
new_school() {
  local email="update-check-$1-$$-$RANDOM@test.invalid" password="Parola-Test-2026" r token
  r=$(api POST /auth/v1/signup "{\"email\":\"$email\",\"password\":\"$password\"}")
  token=$(body "$r" | field '.get("access_token","")' 2>/dev/null || true)
  if [[ -z $token ]]; then
    r=$(api POST '/auth/v1/token?grant_type=password' "{\"email\":\"$email\",\"password\":\"$password\"}")
    token=$(body "$r" | field '["access_token"]') || fail "cannot sign in as $email: $(body "$r")"
  fi
  local user_id
  user_id=$(python3 -c 'import base64,json,sys; p=sys.argv[1].split(".")[1]; print(json.loads(base64.urlsafe_b64decode(p+"="*(-len(p)%4)))["sub"])' "$token")
  r=$(api POST /rest/v1/rpc/signup_school_and_admin "{\"school_name\":\"Școala $1\",\"school_cui\":\"\",\"school_reg_com\":\"\",
    \"school_address\":\"Str. Test 1\",\"school_city\":\"Cluj-Napoca\",\"school_county\":\"Cluj\",\"school_phone\":\"0700000000\",
    \"school_email\":\"$email\",\"admin_auth_id\":\"$user_id\",\"admin_email\":\"$email\",\"admin_first_name\":\"Test\",
    \"admin_last_name\":\"$1\",\"admin_phone\":\"\"}" "$token")
  local school
  school=$(body "$r" | field '["school_id"]') || fail "school sign-up failed: $(body "$r")"
  echo "$token $school"
}

# The two columns of a school row as its own user reads them.
school_columns() {
  local r
  r=$(api GET "/rest/v1/schools?id=eq.$1&select=current_app_version,last_update_check" "" "$2")
  [[ $(status "$r") == 200 ]] || fail "cannot read school $1: $(body "$r")"
  body "$r" | field '[0]["current_app_version"], v[0]["last_update_check"]'
}

record() {  # record SCHOOL TOKEN VERSION: prints the answer, then the exit code
  local args
  args=$(printf '{"schoolId":"%s","currentVersion":"%s","supabaseUrl":"%s","supabaseKey":"%s","accessToken":"%s"}' \
         "$1" "$3" "$BACKEND_URL" "$BACKEND_ANON_KEY" "$2")
  "$invoke" --trusted record_update_check "$args" && echo 0 || echo $?
}

if [[ $(status "$(api POST /auth/v1/signup '{}')") == 404 ]]; then
  echo "SKIP: the local backend does not offer sign-up yet (/auth/v1/signup answers 404)"
  exit 0
fi
read -r token_a school_a <<< "$(new_school A)"
read -r token_b school_b <<< "$(new_school B)"
before_b=$(school_columns "$school_b" "$token_b")

# The user's own school: both columns written.
answer=$(record "$school_a" "$token_a" "9.8.7-test")
[[ $answer == $'null\n0' ]] || fail "own school: $answer"
columns=$(school_columns "$school_a" "$token_a")
[[ $columns == "('9.8.7-test', "*"')" ]] || fail "own school's row after the record: $columns"

# Another school: nothing matched, nothing changed.
answer=$(record "$school_b" "$token_a" "6.6.6")
[[ $answer == $'Update check not recorded: no school row matched (RLS)\n1' ]] || fail "other school: $answer"
[[ $(school_columns "$school_b" "$token_b") == "$before_b" ]] || fail "another school's row changed"

# A session that is no longer valid.
answer=$(record "$school_a" "not-a-valid-token" "6.6.6")
[[ $answer == $'Failed to update record: 401 Unauthorized\n1' ]] || fail "invalid token: $answer"
[[ $(school_columns "$school_a" "$token_a") == "$columns" ]] || fail "a refused record changed the row"

echo "update check record: 3 passed, 0 failed"
