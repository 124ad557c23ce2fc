#!/usr/bin/env bash
# The web document service's desktop path in the real window under Xvfb: a page that holds
# only the service caches the school's images, generates the contract of the demo record
# through generate_document_pdf into the student's folder, opens it and copies it into
# Downloads, rebuilds the logbook from a snapshot through generate_pdf_from_html and saves a
# PDF made in the page through save_and_open_pdf. The PDFs are read back with poppler.
set -euo pipefail
build=${SARVELIN_BUILD_DIR:?}
app=$build/tests/sarvelin-documents-window-test
if [[ ! -x $app ]]; then echo "SKIP: the document service's test window was not built (needs node and the web packages)"; exit 0; fi
for tool in pdfinfo pdftotext Xvfb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
# shellcheck source=lib/display.sh
source "$(dirname "$0")/lib/display.sh"
own_display "$@"

scratch=$(mktemp -d)
trap 'end_jobs_and_remove "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export SARVELIN_WEB_CONSOLE=1
mkdir -p "$HOME/Downloads"
# Opening a file needs a desktop; a stand-in opener records the call.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho "$@" >> "%s/opened"\n' "$scratch" > "$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
export PATH=$scratch/bin:$PATH
log=$scratch/window.log
fail() { echo "FAIL: $*"; cat "$log"; exit 1; }

# The value of the RESULT line for key (read once the page has finished).
result() {
  local line
  line=$(grep -o "RESULT \[\"$1\",.*\]" "$log" 2>/dev/null | tail -1 || true)
  [[ -n $line ]] || return 1
  line=${line#RESULT \[\"$1\",}
  echo "${line%]}"
}
# Until the page has printed its last line, "done". It makes three PDFs first, and on a busy
# machine each step may take minutes: the wait lasts while the page goes on answering, up to
# 180 s after its latest answer, and ends at once when the window has gone.
page_finished() {
  local answers seen=-1 deadline
  until grep -q 'RESULT \["done",' "$log" 2>/dev/null; do
    if ! kill -0 "$window" 2>/dev/null; then
      grep -q 'RESULT \["done",' "$log" && break
      fail "the window ended before the page finished"
    fi
    answers=$(grep -c 'RESULT \[' "$log" 2>/dev/null || true)
    if ((answers != seen)); then seen=$answers deadline=$((SECONDS + 180)); fi
    ((SECONDS < deadline)) || fail "the page did not finish: no new answer for 180 s after $answers"
    sleep 0.2
  done
}
# The "ok" text of a step's answer, or a failure with its error.
ok_text() {
  local answer
  answer=$(result "$1") || fail "no answer for $1"
  python3 -c 'import json,sys; a=json.loads(sys.argv[1]); sys.exit("error: " + a["err"]) if "err" in a else print(a["ok"] if isinstance(a["ok"], str) else json.dumps(a["ok"]))' "$answer" \
    || fail "$1 failed: $answer"
}

"$app" > "$log" 2>&1 &
window=$!
page_finished

# The image cache ran first: its folder for the school exists.
ok_text images >/dev/null
compgen -G "$XDG_DATA_HOME/*/image_cache/demo-school" >/dev/null || fail "cache_school_images was not called"

check_pdf() {
  local pdf=$1 pages=$2 size=$3
  shift 3
  [[ -s $pdf ]] || fail "no PDF at $pdf"
  local info text
  info=$(pdfinfo "$pdf")
  [[ $(awk '/^Pages:/ {print $2}' <<<"$info") == "$pages" ]] || fail "$pdf: not $pages pages"
  grep -qE "^Page size: +$size" <<<"$info" || fail "$pdf: page size is not $size: $(grep "^Page size" <<<"$info")"
  text=$(pdftotext -enc UTF-8 "$pdf" - | tr '\n' ' ' | tr -s ' ')
  local wanted
  for wanted in "$@"; do grep -qF -- "$wanted" <<<"$text" || fail "$pdf lacks \"$wanted\""; done
}

contract=$(ok_text generated)
[[ $contract == "$XDG_DATA_HOME"/*/documents/generated/8d0c2f0e-5b7a-4c1e-9f3d-2a6b1c4e7f90/Taranu_Stefan-Catalin_Contract_Scolarizare.pdf ]] \
  || fail "the contract is not in the student's folder: $contract"
check_pdf "$contract" 2 '59[45]' 'Țăranu Ștefan-Cătălin' '1960523080127' 'Școala de Șoferi Țara Bârsei SRL' 'CONTRACT DE ȘCOLARIZARE'
ok_text opened >/dev/null
grep -qF "$contract" "$scratch/opened" || fail "open_document did not hand the contract to the opener"
copy=$(ok_text downloaded)
[[ $copy == "$HOME/Downloads/Taranu_Stefan-Catalin_Contract_Scolarizare.pdf" ]] || fail "download_document answered $copy"
cmp -s "$contract" "$copy" || fail "the copy in Downloads differs"

rebuilt=$(ok_text regenerated)
logbook=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["filePath"])' "$rebuilt")
[[ $logbook == "$HOME/Downloads/Caiet_Regenerat.pdf" ]] || fail "generate_pdf_from_html answered $logbook"
check_pdf "$logbook" 3 '84[12]' 'Țăranu Ștefan-Cătălin' 'CAIETUL CURSANTULUI' 'Vasile Pătrașcu'

[[ $(ok_text saved) == true ]] || fail "save_and_open_pdf"
check_pdf "$HOME/Downloads/Salvat_Din_Pagina.pdf" 1 '59[45]' 'Chitanță de probă'
echo "documents desktop path: all checks passed"
