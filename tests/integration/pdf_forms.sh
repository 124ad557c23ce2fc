#!/usr/bin/env bash
# The six PDF forms written through their commands: text read back in drawing
# order, page count and size, nothing outside the page, images from the
# school's cache placed (and damaged or foreign ones left out without failing),
# and the file commands' path checks.
set -uo pipefail

BUILD=${SARVELIN_BUILD_DIR:?}
SOURCE=${SARVELIN_SOURCE_DIR:?}
INVOKE="$BUILD/sarvelin-invoke"
FIXTURES="$SOURCE/tests/fixtures/pdf"
for tool in pdftotext pdfinfo pdfimages pdffonts; do
  command -v "$tool" >/dev/null || { echo "missing $tool (poppler-utils)"; exit 1; }
done

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
export HOME="$SCRATCH/home" XDG_DATA_HOME="$SCRATCH/data"
mkdir -p "$HOME" "$XDG_DATA_HOME"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs a trusted command; sets OUT and RC.
invoke() { OUT=$("$INVOKE" --trusted "$1" "$2" 2>&1); RC=$?; }
expect_ok() { invoke "$1" "$2"; [[ $RC == 0 ]] || fail "$1 answered an error: $OUT"; }
expect_error() {  # command, args, expected error text (prefix)
  invoke "$1" "$2"
  [[ $RC == 1 && $OUT == "$3"* ]] || fail "$1 $2: expected error '$3', got rc=$RC '$OUT'"
}

# Text of a PDF in drawing order.
text_of() { pdftotext -raw "$1" - | tr '\n' ' '; }
boxes_of() { pdftotext -bbox "$1" -; }

# Every string appears, each after the one before it.
expect_in_order() {
  local file=$1 rest
  shift
  rest=$(text_of "$file")
  for s in "$@"; do
    if [[ $rest != *"$s"* ]]; then
      fail "$(basename "$file"): '$s' missing or out of order"
      return
    fi
    rest=${rest#*"$s"}
  done
}

expect_pages() {  # file, count
  local info
  info=$(pdfinfo "$1")
  grep -q "^Pages: *$2\$" <<<"$info" || fail "$(basename "$1"): expected $2 pages: $(grep Pages <<<"$info")"
  [[ $(pdfinfo -f 1 -l 99 "$1" | grep -c "size:.*595.27.* x 841.89") == "$2" ]] || fail "$(basename "$1"): a page is not A4"
}

# No word lies outside the page.
expect_on_page() {
  local off
  off=$(pdftotext -bbox "$1" - | awk -F'"' '/<word /{ if ($2 < 0 || $4 < 0 || $6 > 595.3 || $8 > 841.9) n++ } END { print n + 0 }')
  [[ $off == 0 ]] || fail "$(basename "$1"): $off words outside the page"
}

# Baselines of a word, in millimetres from the page's bottom edge, one
# "page:baseline" per occurrence (the word's box holds its descent: 0.212 of
# the 0.905 + 0.212 of Liberation Sans).
baselines() {
  boxes_of "$1" | awk -F'"' -v word="$2" '
    /<page / { page++ }
    /<word / { w = $0; sub(/.*">/, "", w); sub(/<\/word>.*/, "", w)
               if (w == word) printf "%d:%.1f\n", page, (841.89 - ($8 - 0.1898 * ($8 - $4))) / 2.83465 }'
}
expect_baseline() {  # file, word, "page:mm" expected for its first occurrence
  local got
  got=$(baselines "$1" "$2" | head -1)
  [[ $got == "$3" ]] || fail "$(basename "$1"): '$2' expected at $3, found at '${got:-nowhere}'"
}

# A centred word's middle lies on the middle of the page width (297.64 pt).
expect_centred() {  # file, word
  local mid
  mid=$(boxes_of "$1" | awk -F'"' -v word="$2" '/<word / { w = $0; sub(/.*">/, "", w); sub(/<\/word>.*/, "", w)
        if (w == word) { printf "%.0f", ($2 + $6) / 2; exit } }')
  [[ $mid == 297 || $mid == 298 ]] || fail "$(basename "$1"): '$2' is not centred (middle at ${mid:-nowhere} pt)"
}

image_count() { pdfimages -list "$1" | awk 'NR > 2 && $3 == "image"' | wc -l; }

# The data folder is created by the first command.
"$INVOKE" --trusted get_pdf_path '{"relativePath":"none"}' >/dev/null 2>&1
DATA=$(ls -d "$XDG_DATA_HOME"/*/ | head -1)
DATA=${DATA%/}
CACHE="$DATA/image_cache/school-1"
mkdir -p "$CACHE"
cp "$FIXTURES"/*.png "$CACHE/"

SCHOOL='"name":"Școala de Șoferi Țara Bârsei","address":"Str. Mureșenilor 12, Brașov","phone":"0268 123 456","email":"contact@tarabarsei.ro","cui":"RO12345678","reg_com":"J08/123/2010"'
STUDENT='{"first_name":"Ștefan","last_name":"Țurcanu","father_initial":"Ș","father_name":"Ion","mother_name":"Maria","cnp":"1990307080011","id_document_type":"carte_identitate","id_series":"BV","id_number":"123456","address":"Str. Lungă","address_number":"5","city":"Brașov","county":"Brașov","birth_date":"1999-03-07","birth_place":"Făgăraș","phone":"0722 000 111"}'
IMAGES="\"logo_cached_path\":\"$CACHE/logo.png\",\"director_signature_cached_path\":\"$CACHE/signature.png\",\"stamp_cached_path\":\"$CACHE/stamp.png\""

# --- invoice -----------------------------------------------------------------
INVOICE="{\"school\":{$SCHOOL},\"student\":$STUDENT,\"invoice_number\":\"F-2024-001\",\"invoice_date\":\"2024-03-05\",\"line_items\":[{\"description\":\"Curs categoria B\",\"quantity\":1,\"unit_price\":1500,\"total\":1500},{\"description\":\"Ore suplimentare de conducere\",\"quantity\":-2,\"unit_price\":150,\"total\":-300}],\"subtotal\":1234.5,\"discount\":100,\"total\":1134.5,\"payment_schedule\":\"Rata 1: 50% la înscriere\"}"
expect_ok generate_invoice_pdf "{\"data\":$INVOICE,\"invoiceId\":\"INV-1\",\"studentId\":\"st-1\"}"
[[ $OUT == '"documents/st-1/invoice_INV-1.pdf"' ]] || fail "invoice path: $OUT"
F="$DATA/documents/st-1/invoice_INV-1.pdf"
expect_pages "$F" 1
expect_on_page "$F"
expect_in_order "$F" "FACTURĂ" "Nr. F-2024-001" "Data: 5 martie 2024" "FURNIZOR:" "Școala de Șoferi Țara Bârsei" \
  "CUI: RO12345678" "Reg. Com.: J08/123/2010" "CUMPĂRĂTOR:" "Ștefan Țurcanu" "CNP: 1990307080011" \
  "Adresa: Str. Lungă, Brașov, Brașov" "Preț unitar" "1 Curs categoria B 1 1500.00 1500.00" \
  "2 Ore suplimentare de conducere -2 150.00 -300.00" "Subtotal: 1234.50 RON" "Discount: -100.00 RON" \
  "TOTAL: 1134.50 RON" "Plan de plată:" "Rata 1: 50% la înscriere" "Legii nr. 227/2015"
[[ $(pdfinfo "$F" | sed -n 's/^Title: *//p') == "Factură" ]] || fail "invoice title"
# The same invoice again replaces the file and answers the same path.
expect_ok generate_invoice_pdf "{\"data\":$INVOICE,\"invoiceId\":\"INV-1\",\"studentId\":\"st-1\"}"
[[ $OUT == '"documents/st-1/invoice_INV-1.pdf"' ]] || fail "second invoice path: $OUT"
[[ $(ls -A "$DATA/documents/st-1" | wc -l) == 1 ]] || fail "leftover files beside the invoice: $(ls -A "$DATA/documents/st-1")"

expect_baseline "$F" "Subtotal:" 1:127.0
expect_baseline "$F" "TOTAL:" 1:103.0

# Without rows the totals follow the table header; a three-line description
# moves the next row down by 7 + 6 + 6 mm.
invoice_with() {  # line items, discount
  echo "{\"school\":{$SCHOOL},\"student\":$STUDENT,\"invoice_number\":\"F-3\",\"invoice_date\":\"2024-03-05\",\"line_items\":[$1],\"subtotal\":0,\"discount\":$2,\"total\":0}"
}
expect_ok generate_invoice_pdf "{\"data\":$(invoice_with "" 0),\"invoiceId\":\"INV-3\",\"studentId\":\"st-1\"}"
F="$DATA/documents/st-1/invoice_INV-3.pdf"
expect_baseline "$F" "Subtotal:" 1:141.0
expect_baseline "$F" "TOTAL:" 1:124.0
expect_ok generate_invoice_pdf "{\"data\":$(invoice_with "" 5),\"invoiceId\":\"INV-4\",\"studentId\":\"st-1\"}"
F="$DATA/documents/st-1/invoice_INV-4.pdf"
expect_baseline "$F" "Discount:" 1:134.0
expect_baseline "$F" "TOTAL:" 1:117.0
LONG="Pregătire practică pentru categoria B cu instructor autorizat, pe traseele stabilite de școală, inclusiv ore de noapte"
ITEMS="{\"description\":\"$LONG\",\"quantity\":1,\"unit_price\":1,\"total\":1},{\"description\":\"Taxă\",\"quantity\":1,\"unit_price\":1,\"total\":1}"
expect_ok generate_invoice_pdf "{\"data\":$(invoice_with "$ITEMS" 0),\"invoiceId\":\"INV-5\",\"studentId\":\"st-1\"}"
F="$DATA/documents/st-1/invoice_INV-5.pdf"
expect_baseline "$F" "Pregătire" 1:153.0
expect_baseline "$F" "Taxă" 1:134.0

# Sixty rows continue on further pages: every row, the totals and the footer
# on each page, nothing off a page.
ROWS=$(for i in $(seq 1 60); do printf '%s{"description":"Ședința de conducere numărul %d pe traseu urban","quantity":1,"unit_price":150,"total":150}' "$([[ $i == 1 ]] || echo ,)" "$i"; done)
expect_ok generate_invoice_pdf "{\"data\":{\"school\":{$SCHOOL},\"student\":$STUDENT,\"invoice_number\":\"F-2\",\"invoice_date\":\"2024-03-05\",\"line_items\":[$ROWS],\"subtotal\":9000,\"discount\":0,\"total\":9000},\"invoiceId\":\"INV-2\",\"studentId\":\"st-1\"}"
F="$DATA/documents/st-1/invoice_INV-2.pdf"
expect_pages "$F" 3
expect_on_page "$F"
expect_in_order "$F" "numărul 1 pe" "numărul 30 pe" "numărul 60 pe" "Subtotal: 9000.00 RON" "TOTAL: 9000.00 RON"
[[ $(text_of "$F" | grep -o "Legii nr. 227/2015" | wc -l) == 3 ]] || fail "invoice footer is not on every page"
[[ $(text_of "$F" | grep -o "Discount:" | wc -l) == 0 ]] || fail "a zero discount was printed"

# --- receipt -----------------------------------------------------------------
RECEIPT="{\"school\":{$SCHOOL},\"student_name\":\"Ana-Maria Țăranu\",\"receipt_number\":\"C-17\",\"amount\":1500.5,\"payment_method\":\"Numerar\",\"description\":\"Avans curs categoria B\",\"date\":\"2024-03-05\"}"
expect_ok generate_receipt_pdf "{\"data\":$RECEIPT,\"paymentId\":\"P-17\"}"
[[ $OUT == '"documents/receipts/receipt_P-17.pdf"' ]] || fail "receipt path: $OUT"
F="$DATA/documents/receipts/receipt_P-17.pdf"
expect_pages "$F" 1
expect_on_page "$F"
expect_in_order "$F" "Școala de Șoferi Țara Bârsei" "Str. Mureșenilor 12, Brașov | Tel: 0268 123 456 | Email: contact@tarabarsei.ro" \
  "CUI: RO12345678 | Reg. Com.: J08/123/2010" "CHITANȚĂ" "Nr. C-17 din 5 martie 2024" "Am primit de la:" \
  "Ana-Maria Țăranu" "Suma de: 1500.50 RON" "Adică: o mie cinci sute lei și 50/100 bani" "Metoda de plată: Numerar" \
  "Reprezentând:" "Avans curs categoria B" "Semnătura și ștampila:" "Chitanța este valabilă"
expect_centred "$F" "CHITANȚĂ"
# The Romanian letters read back as the comma-below characters (U+0218 to U+021B), never as
# their cedilla look-alikes, and the fonts that draw them travel with the file.
letters=$(text_of "$F" | LC_ALL=C.UTF-8 grep -o "[ȘșȚțŞşŢţ]" | LC_ALL=C.UTF-8 sort -u | tr -d '\n')
for letter in $'\u0218' $'\u0219' $'\u021A' $'\u021B'; do
  [[ $letters == *"$letter"* ]] || fail "receipt: $letter is not read back (letters: '$letters')"
done
for letter in Ş ş Ţ ţ; do
  [[ $letters != *"$letter"* ]] || fail "receipt: the cedilla letter $letter is read back"
done
warnings=$(pdftotext "$F" - 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "receipt: the reader warns: $warnings"
[[ $(pdffonts "$F" | awk 'NR > 2 && $0 !~ / yes +yes +yes /' | wc -l) == 0 ]] || fail "a font is not embedded: $(pdffonts "$F")"
# A date that is not year-month-day is printed as given.
expect_ok generate_receipt_pdf "{\"data\":${RECEIPT/2024-03-05/05.03.2024},\"paymentId\":\"P-18\"}"
expect_in_order "$DATA/documents/receipts/receipt_P-18.pdf" "Nr. C-17 din 05.03.2024"

# --- contract ----------------------------------------------------------------
CONTRACT="{\"school\":{$SCHOOL,$IMAGES},\"student\":$STUDENT,\"category\":\"B\",\"theory_hours\":24,\"practical_hours\":30,\"total_price\":2500,\"payment_terms\":\"în două rate\",\"contract_date\":\"2024-03-05\",\"enrollment_number\":\"123/2024\"}"
expect_ok generate_contract_pdf "{\"data\":$CONTRACT,\"studentId\":\"st-1\",\"enrollmentId\":\"en-9\"}"
[[ $OUT == '"documents/st-1/contract_en-9.pdf"' ]] || fail "contract path: $OUT"
F="$DATA/documents/st-1/contract_en-9.pdf"
expect_pages "$F" 2
expect_on_page "$F"
[[ $(image_count "$F") == 3 ]] || fail "contract: expected logo, signature and stamp, found $(image_count "$F") images"
expect_in_order "$F" "Școala de Șoferi Țara Bârsei" "CONTRACT DE PRESTĂRI SERVICII" "Nr. 123/2024 din 5 martie 2024" \
  "Art. 1 - PĂRȚILE CONTRACTANTE" "PRESTATOR:" "CUI: RO12345678, Reg. Com.: J08/123/2010" \
  "Sediul: Str. Mureșenilor 12, Brașov" "BENEFICIAR:" "Ștefan Țurcanu" "Carte de Identitate seria BV nr. 123456" \
  "Născut/ă la data de 7 martie 1999 în localitatea Făgăraș" "Domiciliu: Str. Lungă, Brașov, județul Brașov" \
  "Art. 2 - OBIECTUL CONTRACTULUI" "categoria B," "3.1. Pregătirea teoretică: 24 ore" "3.2. Pregătirea practică: 30 ore" \
  "4.1. Valoarea totală a serviciilor: 2500 RON" "În litere: doi mii cinci sute lei" "4.2. Modalitate de plată: în două rate" \
  "Art. 5" "5.4." "Art. 6" "6.5." "Art. 7 - REZILIEREA CONTRACTULUI" "Art. 8 - DISPOZIȚII FINALE" \
  "Încheiat astăzi, 5 martie 2024" "PRESTATOR" "BENEFICIAR" "(semnătură și ștampilă)" "(semnătură)"
[[ $(pdfinfo "$F" | sed -n 's/^Title: *//p') == "Contract de Înscriere" ]] || fail "contract title"
expect_baseline "$F" "CONTRACT" 1:218.0

# Damaged, foreign and missing images leave their places empty; the contract
# is still written.
BAD_IMAGES="\"logo_cached_path\":\"$CACHE/truncated.png\",\"director_signature_cached_path\":\"$FIXTURES/signature.png\",\"stamp_cached_path\":\"$CACHE/not_an_image.png\""
expect_ok generate_contract_pdf "{\"data\":{\"school\":{$SCHOOL,$BAD_IMAGES},\"student\":${STUDENT/carte_identitate/pasaport},\"category\":\"B\",\"theory_hours\":24,\"practical_hours\":30,\"total_price\":1500.5,\"payment_terms\":\"integral\",\"contract_date\":\"2024-03-05\"},\"studentId\":\"st-1\",\"enrollmentId\":\"en-10\"}"
F="$DATA/documents/st-1/contract_en-10.pdf"
[[ $(image_count "$F") == 0 ]] || fail "contract with unusable images placed $(image_count "$F") images"
expect_on_page "$F"
expect_in_order "$F" "Nr. _______ din 5 martie 2024" "Pașaport nr. 123456" "4.1. Valoarea totală a serviciilor: 1500.5 RON"
expect_baseline "$F" "CONTRACT" 1:246.0
expect_ok generate_contract_pdf "{\"data\":{\"school\":{$SCHOOL,\"logo_cached_path\":\"$CACHE/missing.png\"},\"student\":$STUDENT,\"category\":\"B\",\"theory_hours\":1,\"practical_hours\":1,\"total_price\":1,\"payment_terms\":\"\",\"contract_date\":\"x\"},\"studentId\":\"st-1\",\"enrollmentId\":\"en-11\"}"

# --- certificate -------------------------------------------------------------
CERT="{\"school\":{$SCHOOL},\"student\":$STUDENT,\"category\":\"B\",\"theory_hours_completed\":24,\"practical_hours_completed\":0,\"issue_date\":\"2025-12-31\",\"certificate_number\":\"A-5\"}"
expect_ok generate_certificate_pdf "{\"data\":$CERT,\"studentId\":\"st-1\"}"
[[ $OUT =~ ^\"documents/st-1/certificate_[0-9]+\.pdf\"$ ]] || fail "certificate path: $OUT"
F="$DATA/${OUT//\"/}"
expect_pages "$F" 1
expect_on_page "$F"
expect_in_order "$F" "ADEVERINȚĂ" "Nr. A-5 din 31 decembrie 2025" "reprezentant legal al Școala de Șoferi Țara Bârsei" \
  "ADEVERESC CĂ:" "Domnul/Doamna Ștefan Țurcanu" "permisului de conducere categoria B," "• Pregătire teoretică: 24 ore" \
  "• Pregătire practică: 0 ore" "de obținere a permisului de conducere." "Data: 31 decembrie 2025" \
  "Semnătura și ștampila:" "Adeverința este valabilă"
# The date row stands between the closing line and the signature rule.
expect_baseline "$F" "conducere." 1:79.0
expect_baseline "$F" "Data:" 1:71.0

# --- exam request ------------------------------------------------------------
EXAM="{\"school\":{$SCHOOL},\"student\":$STUDENT,\"category\":\"B\",\"exam_type\":\"theory\",\"request_date\":\"2024-03-05\"}"
expect_ok generate_exam_request_pdf "{\"data\":$EXAM,\"studentId\":\"st-1\"}"
F="$DATA/${OUT//\"/}"
expect_pages "$F" 1
expect_on_page "$F"
expect_in_order "$F" "Către:" "(SPCRPCIV)" "CERERE" "pentru susținerea EXAMEN TEORIE" "Nume și prenume: Ștefan Țurcanu" \
  "Inițiala tatălui: Ș" "CNP: 1990307080011" "Născut/ă la data de: 7 martie 1999 în localitatea Făgăraș" \
  "CI Seria BV Nr. 123456" "Solicit:" "cunoștințelor teoretice" "Am absolvit cursurile la:" "Declar pe propria răspundere că:" \
  "interdicție de a conduce." "Data: 5 martie 2024" "Semnătura solicitantului:"
# The date row follows the last declaration instead of overprinting it.
expect_baseline "$F" "interdicție" 1:23.0
expect_baseline "$F" "Data:" 1:15.0
NO_INITIAL=${STUDENT/\"father_initial\":\"Ș\",/}
expect_ok generate_exam_request_pdf "{\"data\":{\"school\":{$SCHOOL},\"student\":$NO_INITIAL,\"category\":\"C\",\"exam_type\":\"Theory\",\"request_date\":\"2024-03-05\"},\"studentId\":\"st-2\"}"
F="$DATA/${OUT//\"/}"
expect_pages "$F" 1
expect_in_order "$F" "pentru susținerea EXAMEN" "înscrierea la examen pentru obținerea permisului de conducere categoria C."
[[ $(text_of "$F") != *"Inițiala tatălui"* ]] || fail "exam request printed a father's initial that was not given"
expect_baseline "$F" "CNP:" 1:178.0
expect_baseline "$F" "Data:" 1:30.0

# --- criminal-record consent -------------------------------------------------
SPARSE='{"first_name":"Ion","last_name":"Pop","cnp":"","id_document_type":"pasaport","id_series":"","id_number":"X1","address":"Str. Mică","city":"Cluj-Napoca","county":"Cluj","birth_date":"2001-03-07","birth_place":"Dej","phone":""}'
expect_ok generate_criminal_record_consent_pdf "{\"data\":{\"school\":{$SCHOOL},\"student\":$SPARSE,\"county\":\"Cluj\"},\"studentId\":\"st-3\"}"
[[ $OUT =~ ^\"documents/st-3/criminal_record_consent_[0-9]+\.pdf\"$ ]] || fail "consent path: $OUT"
F="$DATA/${OUT//\"/}"
expect_pages "$F" 1
expect_on_page "$F"
expect_in_order "$F" "Ordin nr. 268/2010" "INSTITUTIA PREFECTUULUI JUD. CLUJ" "FORMULAR" \
  "Subsemnatul(a) (numele de familie), ...Pop..., prenumele ...Ion...," \
  "numele anterior .................., fiul/fiica lui .................. si" \
  "...2001..., luna ...03..., ziua ...07..., in ...Dej..., judetul (sectorul) ..................," \
  "cu domiciliul in ...Cluj-Napoca..., judetul (sectorul) ...Cluj..., str. ...Mică..." \
  "posesor/posesoare al/a Pașaport nr. ...X1...," "CNP .................." \
  "S.P.C.R.P.C.I.V. CLUJ" "Judetului CLUJ, inregistrat la" "Semnatura" "Atentie ! CONFIDENTIAL"
[[ $(text_of "$F") != *"Școala"* ]] || fail "consent form printed the school"
# A long address is drawn smaller rather than past the page's edge.
expect_ok generate_criminal_record_consent_pdf "{\"data\":{\"school\":{$SCHOOL},\"student\":${STUDENT/Str. Lungă/Strada Generalului Ion Dragalina Colț cu Bulevardul Eroilor Sanitari},\"county\":\"Brașov\"},\"studentId\":\"st-3\"}"
F="$DATA/${OUT//\"/}"
expect_on_page "$F"
expect_in_order "$F" "PREFECTUULUI JUD. BRAȘOV" "Bulevardul Eroilor Sanitari"

# --- argument and path errors ------------------------------------------------
expect_error generate_receipt_pdf "{\"data\":{\"school\":{$SCHOOL}},\"paymentId\":\"P\"}" \
  'invalid args `data` for command `generate_receipt_pdf`: missing field `student_name`'
expect_error generate_invoice_pdf "{\"data\":$INVOICE,\"invoiceId\":\"a\",\"studentId\":\"../x\"}" "Invalid path: traversal not allowed"
[[ ! -e "$DATA/x" && ! -e "$DATA/documents/x" ]] || fail "a refused id created a folder"
expect_error generate_receipt_pdf "{\"data\":$RECEIPT,\"paymentId\":\"a/b\"}" "Invalid path: traversal not allowed"
expect_error generate_contract_pdf "{\"data\":$CONTRACT,\"studentId\":\"st-1\",\"enrollmentId\":\"..\"}" "Invalid path: traversal not allowed"
# A folder in the way of the file: a clear error, nothing else disturbed.
mkdir -p "$DATA/documents/receipts/receipt_P-dir.pdf"
expect_error generate_receipt_pdf "{\"data\":$RECEIPT,\"paymentId\":\"P-dir\"}" "Failed to write PDF file: "

expect_ok get_pdf_path '{"relativePath":"documents/receipts/receipt_P-17.pdf"}'
[[ $OUT == "\"$DATA/documents/receipts/receipt_P-17.pdf\"" ]] || fail "get_pdf_path: $OUT"
expect_error get_pdf_path '{"relativePath":"documents/1/../2/a.pdf"}' "Invalid path: traversal not allowed"
expect_error delete_pdf '{"relativePath":"documents/1/missing.pdf"}' "Invalid path: No such file or directory"
expect_error delete_pdf "{\"relativePath\":\"$FIXTURES/logo.png\"}" "Path outside allowed directory"
ln -s "$FIXTURES/logo.png" "$DATA/documents/link.pdf"
expect_error delete_pdf '{"relativePath":"documents/link.pdf"}' "Path outside allowed directory"
[[ -e "$FIXTURES/logo.png" ]] || fail "delete_pdf removed a file outside the data folder"
expect_error delete_pdf '{"relativePath":"documents/receipts"}' "Failed to delete PDF: "
expect_ok delete_pdf '{"relativePath":"documents/receipts/receipt_P-18.pdf"}'
[[ $OUT == null && ! -e "$DATA/documents/receipts/receipt_P-18.pdf" ]] || fail "delete_pdf: $OUT"

# open_pdf hands the joined path to the desktop's opener (a stand-in here).
mkdir -p "$SCRATCH/bin"
printf '#!/bin/sh\necho "$1" > "%s/opened"\n' "$SCRATCH" > "$SCRATCH/bin/xdg-open"
chmod +x "$SCRATCH/bin/xdg-open"
OUT=$(PATH="$SCRATCH/bin:$PATH" "$INVOKE" --trusted open_pdf '{"relativePath":"documents/receipts/receipt_P-17.pdf"}' 2>&1)
[[ $OUT == null && $(cat "$SCRATCH/opened" 2>/dev/null) == "$DATA/documents/receipts/receipt_P-17.pdf" ]] || fail "open_pdf: $OUT"
printf '#!/bin/sh\necho "no handler for it" >&2\nexit 3\n' > "$SCRATCH/bin/xdg-open"
OUT=$(PATH="$SCRATCH/bin:$PATH" "$INVOKE" --trusted open_pdf '{"relativePath":"documents/receipts/receipt_P-17.pdf"}' 2>&1)
[[ $OUT == "Failed to open PDF: no handler for it" ]] || fail "open_pdf failure: $OUT"

# --- links planted in the data folder -----------------------------------------
# Every folder the commands write into is resolved and must lie inside the
# data folder; a link that leads out is refused and nothing appears there.
ELSEWHERE="$SCRATCH/elsewhere"
mkdir -p "$ELSEWHERE"
echo victim > "$SCRATCH/victim.pdf"
ln -s "$ELSEWHERE" "$DATA/documents/st-link"
ln -s ../../.. "$DATA/documents/st-up"
ln -s "$DATA/documents/st-1" "$DATA/documents/st-alias"
expect_error generate_invoice_pdf "{\"data\":$INVOICE,\"invoiceId\":\"L-1\",\"studentId\":\"st-link\"}" "Path outside allowed directory"
expect_error generate_contract_pdf "{\"data\":$CONTRACT,\"studentId\":\"st-up\",\"enrollmentId\":\"L-2\"}" "Path outside allowed directory"
expect_error generate_exam_request_pdf "{\"data\":$EXAM,\"studentId\":\"st-link\"}" "Path outside allowed directory"
# A link that stays inside the data folder is followed.
expect_ok generate_invoice_pdf "{\"data\":$INVOICE,\"invoiceId\":\"L-3\",\"studentId\":\"st-alias\"}"
[[ $OUT == '"documents/st-alias/invoice_L-3.pdf"' && -f "$DATA/documents/st-1/invoice_L-3.pdf" ]] || fail "link inside the data folder: $OUT"
# A link planted under the file's own name is replaced, not written through.
ln -s "$SCRATCH/victim.pdf" "$DATA/documents/st-1/invoice_L-4.pdf"
expect_ok generate_invoice_pdf "{\"data\":$INVOICE,\"invoiceId\":\"L-4\",\"studentId\":\"st-1\"}"
[[ ! -L "$DATA/documents/st-1/invoice_L-4.pdf" && $(cat "$SCRATCH/victim.pdf") == victim ]] || fail "the invoice was written through a link"
# The receipts folder, then the documents folder itself, linked out.
mv "$DATA/documents/receipts" "$DATA/receipts-real"
ln -s "$ELSEWHERE" "$DATA/documents/receipts"
expect_error generate_receipt_pdf "{\"data\":$RECEIPT,\"paymentId\":\"L-5\"}" "Path outside allowed directory"
rm "$DATA/documents/receipts" && mv "$DATA/receipts-real" "$DATA/documents/receipts"
mv "$DATA/documents" "$DATA/documents-real"
ln -s "$ELSEWHERE" "$DATA/documents"
expect_error generate_certificate_pdf "{\"data\":$CERT,\"studentId\":\"st-1\"}" "Path outside allowed directory"
expect_error generate_receipt_pdf "{\"data\":$RECEIPT,\"paymentId\":\"L-6\"}" "Path outside allowed directory"
rm "$DATA/documents" && mv "$DATA/documents-real" "$DATA/documents"
[[ -z $(ls -A "$ELSEWHERE") ]] || fail "files written outside the data folder: $(ls -A "$ELSEWHERE")"

# --- names that name nothing ---------------------------------------------------
# Refused by the argument reader before anything is written or opened.
bad_value() { echo "invalid args \`$1\` for command \`$2\`: invalid value: string $3, expected a file or folder name"; }
expect_error generate_invoice_pdf "{\"data\":$INVOICE,\"invoiceId\":\"N-1\",\"studentId\":\"\"}" "$(bad_value studentId generate_invoice_pdf '""')"
expect_error generate_invoice_pdf "{\"data\":$INVOICE,\"invoiceId\":\"a\\u0000b\",\"studentId\":\"st-1\"}" \
  "$(bad_value invoiceId generate_invoice_pdf '"a\u{0}b"')"
expect_error generate_receipt_pdf "{\"data\":$RECEIPT,\"paymentId\":\".\"}" "$(bad_value paymentId generate_receipt_pdf '"."')"
expect_error generate_contract_pdf "{\"data\":$CONTRACT,\"studentId\":\"st\\u0000-1\",\"enrollmentId\":\"N-2\"}" \
  "$(bad_value studentId generate_contract_pdf '"st\u{0}-1"')"
[[ ! -e "$DATA/documents/invoice_N-1.pdf" && ! -e "$DATA/documents/st-1/invoice_a.pdf" && ! -e "$DATA/documents/st" ]] ||
  fail "a refused name was written"
rm -f "$SCRATCH/opened"
printf '#!/bin/sh\necho "$1" > "%s/opened"\n' "$SCRATCH" > "$SCRATCH/bin/xdg-open"
for rel in '' './'; do
  OUT=$(PATH="$SCRATCH/bin:$PATH" "$INVOKE" --trusted open_pdf "{\"relativePath\":\"$rel\"}" 2>&1)
  [[ $OUT == "$(bad_value relativePath open_pdf "\"$rel\"")" ]] || fail "open_pdf '$rel': $OUT"
done
[[ ! -e "$SCRATCH/opened" ]] || fail "open_pdf with no file opened $(cat "$SCRATCH/opened")"
expect_error get_pdf_path '{"relativePath":"."}' "$(bad_value relativePath get_pdf_path '"."')"
expect_error delete_pdf '{"relativePath":""}' "$(bad_value relativePath delete_pdf '""')"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all PDF form checks passed"
