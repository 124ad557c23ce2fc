#!/usr/bin/env bash
# Fills every document template with the demo record through the real native
# commands and the real converter, then reads the PDFs back with poppler:
# page size and orientation, page count, no placeholder left behind, and the
# Romanian letters of the values and of the literal texts intact.
#
# The nine built-in templates go through generate_document_pdf with the demo
# record, once with the school's images and once without (signature and stamp
# lines instead), and with a record of long names and addresses; the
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

for tool in pdfinfo pdftotext pdffonts python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (poppler-utils, python3)"; exit 1; }
done
# The system's own interpreter starts fastest (no version-manager shims).
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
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
  # Arial resolves to Liberation Sans; anything else means a fallback font.
  local fonts
  fonts=$(pdffonts "$pdf" | tail -n +3 | awk '{print $1}' | grep -vE '^(LiberationSans|DejaVuSans)' || true)
  [ -z "$fonts" ] || fail "$label: unexpected fonts: $(tr '\n' ' ' <<<"$fonts")"
  local text
  text=$(pdftotext -enc UTF-8 "$pdf" -)
  if grep -qF '{' <<<"$text"; then
    fail "$label: a placeholder was left: $(grep -oE '\{+[^}]*\}+' <<<"$text" | sort -u | head -5 | tr '\n' ' ')"
  fi
  local flat
  flat=$(tr '\n' ' ' <<<"$text" | tr -s ' ')
  local wanted
  for wanted in "$@"; do
    grep -qF -- "$wanted" <<<"$flat" || fail "$label: the text lacks \"$wanted\""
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

# Placeholders: grouped lower-case keys in double braces, in text only, and
# nothing else that the page's snapshot extraction would take for a key (the
# style sheet's braces included); image placeholders alone in their element.
"$python" - "$templates" <<'PY' || failures=$((failures + 1))
import glob, os, re, sys
bad = []
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.html"))):
    name, html = os.path.basename(path), open(path, encoding="utf-8").read()
    keys = set(re.findall(r"\{\{([^{}]*)\}\}", html))
    for key in sorted(keys):
        if not re.fullmatch(r"(student|school|invoice|vehicle|trailer|current|payment)\.[a-z0-9_]+", key):
            bad.append(f"{name}: placeholder {{{{{key}}}}} is not a grouped lower-case key")
    extracted = {k.lower() for k in re.findall(r"\{\{?([A-Za-z_][A-Za-z0-9_.]*)\}?\}", html)}
    if extracted != keys:
        bad.append(f"{name}: snapshot extraction would also take {sorted(extracted - keys)}")
    for tag in re.findall(r"<[^>]*\{[^>]*>", html):
        bad.append(f"{name}: placeholder inside a tag: {tag[:60]}")
    for image in re.findall(r"\{\{school\.[a-z_]+_img\}\}", html):
        if not re.search(r">\s*" + re.escape(image) + r"\s*</", html):
            bad.append(f"{name}: {image} does not stand alone in its element")
for line in bad:
    print("FAIL: " + line)
sys.exit(1 if bad else 0)
PY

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

# request_json RECORD TEMPLATE OUTPUT IMAGE_DIR: a demo request for one
# template, with the school's images taken from IMAGE_DIR ("" for none).
request_json() {
  "$python" - "$demo/$1" "$2" "$3" "$4" <<'PY'
import json, os, sys
record, template, output, image_dir = sys.argv[1:5]
demo = os.path.dirname(record)
request = json.load(open(record, encoding="utf-8"))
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
  # The complete demo record without and with the school's images, then a
  # record of long names and addresses, which must still keep the page count.
  for variant in "request.json|no" "request.json|yes" "request-long.json|yes"; do
    IFS='|' read -r record images <<<"$variant"
    label="$name.html ($record, images: $images)"
    dir=""
    if [ "$images" = yes ]; then
      [ -n "$image_dir" ] || place_demo_images
      dir=$image_dir
    fi
    output="$name-${record%.json}-$images.pdf"
    if ! answer=$("$invoke" --trusted generate_document_pdf "$(request_json "$record" "$name.html" "$output" "$dir")" 2>&1); then
      if grep -q "is not built yet" <<<"$answer"; then
        echo "SKIP: generate_document_pdf is not built yet; the templates were not rendered"
        native_built=no
        break
      fi
      fail "$label: generate_document_pdf failed: $answer"
      continue
    fi
    pdf=$("$python" -c 'import json,sys; print(json.loads(sys.argv[1]))' "$answer")
    if [ "$record" = request.json ]; then
      check_pdf "$pdf" "$label" "$pages" "$orientation" "${expected[@]}"
    else
      check_pdf "$pdf" "$label" "$pages" "$orientation"
    fi
    [ -n "$keep" ] && cp "$pdf" "$keep/"
  done
done

# The receipt: filled as the web interface fills it (every value escaped once),
# then converted into Downloads.
receipt_html=$("$python" - "$templates/chitanta-plata.html" "$demo/chitanta-plata.json" <<'PY'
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
  pdf=$("$python" -c 'import json,sys; print(json.loads(sys.argv[1]))' "$answer")
  check_pdf "$pdf" "chitanta-plata.html" 1 portrait "CHITANȚĂ" "Școala de Șoferi Țara Bârsei & Fiii SRL" \
    "Am primit de la Țăranu Ștefan-Cătălin" "1.234,50 lei" "reprezentând plată curs conducere auto" \
    "Modalitate de plată: Numerar" "Rata a doua din trei, achitată la secretariat."
  grep -qF "$pdf" "$scratch/opened" 2>/dev/null || fail "chitanta-plata.html: the receipt was not handed to the system opener"
  [ -n "$keep" ] && cp "$pdf" "$keep/"
elif grep -q "is not built yet" <<<"$answer"; then
  echo "SKIP: generate_pdf_from_html is not built yet; the receipt was not rendered"
  receipt_skipped=yes
else
  fail "chitanta-plata.html: generate_pdf_from_html failed: $answer"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
if [ "$native_built" = yes ] && [ -z "${receipt_skipped:-}" ]; then
  echo "all templates render as expected"
else
  echo "the template texts pass their checks; rendering was skipped"
fi
