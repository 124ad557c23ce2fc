#!/usr/bin/env bash
# The school image cache through the real dispatcher against a real HTTPS
# server on loopback with a certificate made here: allowed, refused, failing
# and redirecting addresses, and the older file kept when a download fails.
set -euo pipefail
build=${SARVELIN_BUILD_DIR:?}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 1 -subj "/CN=Image cache test CA" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > leaf.ext
openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out leaf.pem -days 1 -extfile leaf.ext 2>/dev/null

/usr/bin/python3 "$here/image_cache_server.py" leaf.pem leaf.key requests.log > port.txt &
server_pid=$!
for _ in $(seq 50); do [[ -s port.txt ]] && break; sleep 0.1; done
port=$(cat port.txt)
[[ -n "$port" ]] || { echo "the test server did not start"; exit 1; }

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export SARVELIN_EXTRA_CA_FILE="$scratch/ca.pem"
cache="$XDG_DATA_HOME/ro.sarvelin.desktop/image_cache/school-1"
base="https://localhost:$port"
failures=0

expect() {  # expect NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
  fi
}
invoke() { "$build/sarvelin-invoke" cache_school_images "$1" || true; }

# No address at all: the folder is still made, five nulls.
expect "all null" \
  '{"logo_path":null,"director_signature_path":null,"manager_signature_path":null,"secretary_signature_path":null,"stamp_path":null}' \
  "$(invoke '{"schoolId":"school-1"}')"
[[ -d "$cache" ]] || { echo "FAIL cache folder not created"; failures=$((failures + 1)); }

# Older files of three kinds lie in the folder.
printf 'old director' > "$cache/director_signature.png"
printf 'old secretary' > "$cache/secretary_signature.png"
printf 'old stamp' > "$cache/stamp.png"

expect "mixed outcomes" \
  "{\"logo_path\":\"$cache/logo.png\",\"director_signature_path\":\"$cache/director_signature.png\",\"manager_signature_path\":null,\"secretary_signature_path\":\"$cache/secretary_signature.png\",\"stamp_path\":null}" \
  "$(invoke "{\"schoolId\":\"school-1\",\"logoUrl\":\"$base/ok/logo\",\"directorSignatureUrl\":\"$base/missing\",\"managerSignatureUrl\":\"http://localhost:$port/ok/plain-http\",\"secretarySignatureUrl\":\"https://localhost:1/ok/refused\",\"stampUrl\":null}")"
expect "logo downloaded" "$(printf '\x89PNG\r\n\x1a\nlogo' | od -An -c)" "$(od -An -c < "$cache/logo.png")"
expect "404 keeps the older file" "old director" "$(cat "$cache/director_signature.png")"
expect "failing host keeps the older file" "old secretary" "$(cat "$cache/secretary_signature.png")"

# Redirects: followed to an allowed host, refused off it (127.0.0.1 is not an allowed host name).
expect "redirects" \
  "{\"logo_path\":\"$cache/logo.png\",\"director_signature_path\":\"$cache/director_signature.png\",\"manager_signature_path\":null,\"secretary_signature_path\":null,\"stamp_path\":\"$cache/stamp.png\"}" \
  "$(invoke "{\"schoolId\":\"school-1\",\"logoUrl\":\"$base/redirect/localhost/moved\",\"directorSignatureUrl\":\"$base/redirect/127.0.0.1/offhost\",\"stampUrl\":\"https://127.0.0.1:$port/ok/by-address\"}")"
expect "redirect followed" "$(printf '\x89PNG\r\n\x1a\nmoved' | od -An -c)" "$(od -An -c < "$cache/logo.png")"
expect "stamp untouched" "old stamp" "$(cat "$cache/stamp.png")"

# A certificate nobody vouches for is refused: the older logo stays.
expect "untrusted certificate" \
  "{\"logo_path\":\"$cache/logo.png\",\"director_signature_path\":null,\"manager_signature_path\":null,\"secretary_signature_path\":null,\"stamp_path\":null}" \
  "$(SARVELIN_EXTRA_CA_FILE= invoke "{\"schoolId\":\"school-1\",\"logoUrl\":\"$base/ok/untrusted\"}")"
expect "logo kept" "$(printf '\x89PNG\r\n\x1a\nmoved' | od -An -c)" "$(od -An -c < "$cache/logo.png")"

# Requests that must never have reached the server, and no temporary file left.
for path in /ok/plain-http /ok/offhost /ok/by-address /ok/untrusted; do
  if grep -qx "$path" requests.log; then echo "FAIL $path was requested"; failures=$((failures + 1)); fi
done
leftover=$(find "$cache" -name '*.part' | wc -l)
expect "no temporary files" "0" "$leftover"

expect "school id must be one folder name" \
  "Failed to create cache dir: the school id is not a plain folder name" \
  "$(invoke '{"schoolId":"../other"}')"

# A school folder (or the cache folder) that a link takes out of the data
# folder receives nothing.
mkdir -p "$scratch/elsewhere"
ln -s "$scratch/elsewhere" "$cache/../school-2"
expect "school folder linked out" \
  "Failed to create cache dir: the path leads outside its allowed folder" \
  "$(invoke "{\"schoolId\":\"school-2\",\"logoUrl\":\"$base/ok/logo\"}" 2>&1)"
mv "$XDG_DATA_HOME/ro.sarvelin.desktop/image_cache" "$scratch/image_cache-real"
ln -s "$scratch/elsewhere" "$XDG_DATA_HOME/ro.sarvelin.desktop/image_cache"
expect "cache folder linked out" \
  "Failed to create cache dir: the path leads outside its allowed folder" \
  "$(invoke "{\"schoolId\":\"school-3\",\"logoUrl\":\"$base/ok/logo\"}" 2>&1)"
expect "nothing written through the links" "" "$(ls -A "$scratch/elsewhere")"

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "image cache: all cases passed"
