#!/usr/bin/env bash
# Fills every document template with the demo record through the real native
# commands and the real converter, then reads the PDFs back with poppler:
# page size and orientation, page count, no placeholder left behind, and the
# Romanian letters of the values and of the literal texts intact.
#
# The nine built-in templates go through generate_document_pdf, once with the
# school's images and once without (signature and stamp lines instead); the
# receipt is filled here the way the web interface fills it and converted
# through generate_pdf_from_html.
#
# KEEP_PDFS=folder keeps the PDFs there for a look with pdftoppm.
set -euo pipefail

build=${SARVELIN_BUILD_DIR:?SARVELIN_BUILD_DIR is not set}
source_dir=${SARVELIN_SOURCE_DIR:?SARVELIN_SOURCE_DIR is not set}
templates=$source_dir/templates
demo=$templates/demo
invoke=$build/sarvelin-invoke

for tool in pdfinfo pdftotext python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (poppler-utils, python3)"; exit 1; }
done
[ -x "$invoke" ] || { echo "FAIL: $invoke was not built"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
mkdir -p "$HOME/Downloads" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
# Opening the finished PDF needs a desktop; a stand-in opener records the call.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho "$@" >> "%s/opened"\n' "$scratch" > "$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
export PATH=$scratch/bin:$PATH

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# name | pages | orientation | texts that must come out as written
cases=(
  "acord-prelucrare-date|1|portrait|Acord privind prelucrarea datelor cu caracter personal|Țăranu Ștefan-Cătălin|Școala de Șoferi Țara Bârsei SRL|Semnătura"
  "cerere-inscriere|1|portrait|CERERE DE ÎNSCRIERE|ȘI/SAU PRACTICE ALE ȘCOLII DE ȘOFERI|NU SE APROBĂ|Elena Ștefănescu"
  "contract-scolarizare|2|portrait|CONTRACT DE ȘCOLARIZARE|I. PĂRȚILE CONTRACTANTE:|V. TARIFUL ȘI MODALITATEA DE PLATĂ|BENEFICIAR|Gheorghe Ardeleanu|Țăranu Ștefan-Cătălin|2400 lei"
  "contract-ore-suplimentare|1|portrait|ȘCOALA DE PREGĂTIRE A CONDUCĂTORILOR DE AUTOVEHICULE|CONTRACT ȘCOLARIZARE|ORE SUPLIMENTARE|domiciliat/ă în România|Am primit un exemplar|Oraș"
  "cerere-sef-serviciu|1|portrait|Domnule Șef de Serviciu,|Vasile Pătrașcu|Anexez dosarul de examinare.|SEMNĂTURA|SPCLEP Brașov"
  "fise-scolarizare|2|portrait|FIȘĂ DE ȘCOLARIZARE PENTRU CONDUCEREA AUTOVEHICULELOR|Numele anterior|Mureșan|CERTIFICAT DE ABSOLVIRE|PROFESOR DE LEGISLAȚIE RUTIERĂ|Cristina Bălănescu|Policlinica Sănătatea Brașov"
  "caiet-cursant|3|landscape|Plan de învățământ (extras)|CAIETUL CURSANTULUI|EVIDENȚA EFECTUĂRII ORELOR DE INSTRUIRE PRACTICĂ|Cunoașterea și întreținerea autovehiculului|Rezultate obținute la testele de verificare a cunoștințelor"
  "formular-cazier|1|portrait|INSTITUȚIA PREFECTULUI JUD. Brașov|FORMULAR|Țăranu|Făgăraș|CONFIDENȚIAL DATE CU CARACTER PERSONAL"
  "fisa-penalizare-examen|1|portrait|PENALIZAREA GREȘELILOR COMISE DE CANDIDAT|Țăranu Ștefan-Cătălin|BV 12 TBS|BV 34 REM|CALIFICATIV"
)

# check_pdf FILE LABEL PAGES ORIENTATION TEXT...
check_pdf() {
  local pdf=$1 label=$2 pages=$3 orientation=$4
  shift 4
  if [ ! -s "$pdf" ]; then fail "$label: no PDF at $pdf"; return; fi
  local info size count
  info=$(pdfinfo "$pdf")
  count=$(awk '/^Pages:/ {print $2}' <<<"$info")
  [ "$count" = "$pages" ] || fail "$label: $count pages, expected $pages"
  size=$(awk -F': *' '/^Page size:/ {print $2}' <<<"$info")
  case "$orientation:$size" in
    portrait:595*x\ 841.*|portrait:595*x\ 842*) ;;
    landscape:841.*x\ 595*|landscape:842*x\ 595*) ;;
    *) fail "$label: page size '$size', expected A4 $orientation" ;;
  esac
  local text
  text=$(pdftotext -enc UTF-8 "$pdf" -)
  if grep -qF '{' <<<"$text"; then
    fail "$label: a placeholder was left: $(grep -oE '\{+[^}]*\}+' <<<"$text" | sort -u | head -5 | tr '\n' ' ')"
  fi
  local flat
  flat=$(tr '\n' ' ' <<<"$text" | tr -s ' ')
  for expected in "$@"; do
    grep -qF -- "$expected" <<<"$flat" || fail "$label: the text lacks \"$expected\""
  done
}

# Rules of the template text itself, for all ten.
for file in "$templates"/*.html; do
  name=$(basename "$file")
  [ "$(grep -oi '<style' "$file" | wc -l)" = 1 ] || fail "$name: needs exactly one <style> element"
  grep -qi '<script' "$file" && fail "$name: holds a script"
  grep -q '<html lang="ro">' "$file" || fail "$name: the root element is not <html lang=\"ro\">"
  grep -qi 'charset="utf-8"' "$file" || fail "$name: no UTF-8 declaration"
  grep -qiE '<link|@import|url\(|src=|https?:' "$file" && fail "$name: refers to an outside resource"
done

# Distinct placeholders per template, as the document kinds table counts them.
declare -A placeholder_counts=(
  [acord-prelucrare-date]=7 [cerere-inscriere]=7 [contract-scolarizare]=22 [contract-ore-suplimentare]=20
  [cerere-sef-serviciu]=28 [fise-scolarizare]=49 [caiet-cursant]=22 [formular-cazier]=11
  [fisa-penalizare-examen]=8 [chitanta-plata]=14
)
for name in "${!placeholder_counts[@]}"; do
  count=$(grep -oE '\{\{[a-z0-9_.]+\}\}' "$templates/$name.html" | sort -u | wc -l)
  [ "$count" = "${placeholder_counts[$name]}" ] || fail "$name.html: $count placeholders, expected ${placeholder_counts[$name]}"
done

# request_json TEMPLATE OUTPUT IMAGE_DIR: the demo request for one template,
# with the school's images taken from IMAGE_DIR ("" for a school without any).
request_json() {
  python3 - "$demo" "$1" "$2" "$3" <<'PY'
import json, os, sys
demo, template, output, image_dir = sys.argv[1:5]
request = json.load(open(os.path.join(demo, "request.json"), encoding="utf-8"))
request["templatePath"] = "/templates/" + template
request["outputPath"] = output
if image_dir:
    for field, image in [("logo_cached_path", "logo.png"), ("director_signature_cached_path", "director_signature.png"),
                         ("manager_signature_cached_path", "manager_signature.png"),
                         ("secretary_signature_cached_path", "secretary_signature.png"),
                         ("stamp_cached_path", "stamp.png")]:
        request["school"][field] = os.path.join(image_dir, image)
print(json.dumps({"request": request}, ensure_ascii=False))
PY
}

# The school's images are read only from the program's image cache, so the
# demo images go where the image cache would put them. The application data
# folder is the one the first generation created.
image_dir=""
place_demo_images() {
  local data_dir
  data_dir=$(find "$XDG_DATA_HOME" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$data_dir" ] || { fail "no application data folder after the first generation"; return; }
  image_dir=$data_dir/image_cache/demo-school
  mkdir -p "$image_dir"
  cp "$demo/logo.png" "$image_dir/logo.png"
  cp "$demo/stamp.png" "$image_dir/stamp.png"
  for who in director manager secretary; do cp "$demo/signature.png" "$image_dir/${who}_signature.png"; done
}

keep=${KEEP_PDFS:-}
[ -n "$keep" ] && mkdir -p "$keep"

native_built=yes
for entry in "${cases[@]}"; do
  [ "$native_built" = yes ] || break
  IFS='|' read -r name pages orientation texts <<<"$entry"
  IFS='|' read -r -a expected <<<"$texts"
  for images in no yes; do
    label="$name.html (images: $images)"
    dir=""
    if [ "$images" = yes ]; then
      [ -n "$image_dir" ] || place_demo_images
      dir=$image_dir
    fi
    if ! answer=$("$invoke" --trusted generate_document_pdf "$(request_json "$name.html" "$name-$images.pdf" "$dir")" 2>&1); then
      if grep -q "is not built yet" <<<"$answer"; then
        echo "SKIP: generate_document_pdf is not built yet; the templates were not rendered"
        native_built=no
        break
      fi
      fail "$label: generate_document_pdf failed: $answer"
      continue
    fi
    pdf=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1]))' "$answer")
    check_pdf "$pdf" "$label" "$pages" "$orientation" "${expected[@]}"
    [ -n "$keep" ] && cp "$pdf" "$keep/"
  done
done

# The receipt: filled as the web interface fills it (every value escaped once),
# then converted into Downloads.
receipt_html=$(python3 - "$templates/chitanta-plata.html" "$demo/chitanta-plata.json" <<'PY'
import json, sys
html = open(sys.argv[1], encoding="utf-8").read()
values = json.load(open(sys.argv[2], encoding="utf-8"))
def escape(text):
    for raw, entity in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&#39;")):
        text = text.replace(raw, entity)
    return text
for key, value in values.items():
    html = html.replace("{{" + key + "}}", escape(value)).replace("{" + key + "}", escape(value))
print(json.dumps({"htmlContent": html, "templateFilename": "chitanta-plata.html",
                  "outputFilename": "Chitanta_A_0173_2026-03-17.pdf"}, ensure_ascii=False))
PY
)
if answer=$("$invoke" --trusted generate_pdf_from_html "$receipt_html" 2>&1); then
  pdf=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1]))' "$answer")
  check_pdf "$pdf" "chitanta-plata.html" 1 portrait "CHITANȚĂ" "Școala de Șoferi Țara Bârsei & Fiii SRL" \
    "Am primit de la Țăranu Ștefan-Cătălin" "1.234,50 lei" "reprezentând plată curs conducere auto" \
    "Modalitate de plată: Numerar" "Rata a doua din trei, achitată la secretariat."
  grep -qF "$pdf" "$scratch/opened" 2>/dev/null || fail "chitanta-plata.html: the receipt was not handed to the system opener"
  [ -n "$keep" ] && cp "$pdf" "$keep/"
elif grep -q "is not built yet" <<<"$answer"; then
  echo "SKIP: generate_pdf_from_html is not built yet; the receipt was not rendered"
else
  fail "chitanta-plata.html: generate_pdf_from_html failed: $answer"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all templates render as expected"
