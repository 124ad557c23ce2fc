#!/usr/bin/env bash
# Every document template and every PDF form filled with long values, through
# the real commands and the real converter, then read back with poppler: no
# word leaves the page, no text is printed over other text, no page is added,
# the forms draw nothing under 7 pt, and the student's names (and the address,
# where the document prints it) and the school's and staff's values the document
# prints are printed whole. Two records: the longest realistic values (a
# 90-character school name, 60-character names with hyphens and Romanian
# letters, 150-character addresses) and the forms' limits (the student's
# 100-character names and 500-character address, the school's profile and the
# staff at the settings forms' bounds, the school's town at the sign-up form's
# and its county at the database's, the other fields at theirs).
#
# A new document is covered by adding it to the list below.
# KEEP_PDFS=folder keeps the PDFs there for a look with pdftoppm.
set -uo pipefail

build=${SARVELIN_BUILD_DIR:?SARVELIN_BUILD_DIR is not set}
source_dir=${SARVELIN_SOURCE_DIR:?SARVELIN_SOURCE_DIR is not set}
invoke=$build/sarvelin-invoke
fixtures=$source_dir/tests/fixtures/long_values
demo=$source_dir/templates/demo
checker=$(dirname "$0")/pdf_layout_check.py

for tool in pdftotext python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (poppler-utils, python3)"; exit 1; }
done
[ -x "$invoke" ] || { echo "FAIL: $invoke was not built"; exit 1; }
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

# Templates by file name, forms by command name, each with the number of pages
# it has with ordinary values, for the forms the smallest text size allowed
# (0 for the templates: they keep the sizes their style sheets give), and
# "address" where the student's address is printed.
documents=(
  "acord-prelucrare-date.html 1 0"
  "cerere-inscriere.html 1 0"
  "contract-scolarizare.html 2 0 address"
  "contract-ore-suplimentare.html 1 0 address"
  "cerere-sef-serviciu.html 1 0 address"
  "fise-scolarizare.html 2 0 address"
  "caiet-cursant.html 3 0 address"
  "formular-cazier.html 1 0"
  "fisa-penalizare-examen.html 1 0"
  "chitanta-plata.html 1 0"
  "generate_invoice_pdf 1 7"
  "generate_receipt_pdf 1 7"
  "generate_contract_pdf 2 7"
  "generate_certificate_pdf 1 7"
  "generate_exam_request_pdf 1 7"
  "generate_criminal_record_consent_pdf 1 7"
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
mkdir -p "$HOME/Downloads" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
# Opening the finished PDF needs a desktop; a stand-in opener does nothing.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
export PATH=$scratch/bin:$PATH
keep=${KEEP_PDFS:-}
[ -n "$keep" ] && mkdir -p "$keep"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The school's images are read only from the program's image cache, inside the
# data folder that the first command creates.
"$invoke" --trusted get_pdf_path '{"relativePath":"none"}' >/dev/null 2>&1
data_dir=$(find "$XDG_DATA_HOME" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$data_dir" ] || { echo "FAIL: no application data folder"; exit 1; }
images=$data_dir/image_cache/long-school
mkdir -p "$images"
cp "$demo/logo.png" "$demo/stamp.png" "$images/"
for who in director manager secretary; do cp "$demo/signature.png" "$images/${who}_signature.png"; done

# request DOCUMENT: the command's argument, built from the fixture.
request() {
  "$python" - "$fixture" "$images" "$source_dir/templates" "$1" <<'PY'
import json, sys
fixture, images, templates, document = sys.argv[1:5]
record = json.load(open(fixture, encoding="utf-8"))
school, student = record["school"], record["student"]
for field, image in [("logo_cached_path", "logo.png"), ("stamp_cached_path", "stamp.png"),
                     ("director_signature_cached_path", "director_signature.png"),
                     ("manager_signature_cached_path", "manager_signature.png"),
                     ("secretary_signature_cached_path", "secretary_signature.png")]:
    school[field] = f"{images}/{image}"
full_name = student["first_name"] + " " + student["last_name"]
payment_terms = "Trei rate: 40% la înscriere, 30% după prima lună de pregătire, 30% înainte de examenul practic"

def escape(text):
    for raw, entity in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&#39;")):
        text = text.replace(raw, entity)
    return text

if document == "chitanta-plata.html":
    # Filled the way the web interface fills the receipt.
    html = open(templates + "/" + document, encoding="utf-8").read()
    values = {"school.name": school["name"], "school.cui": school["cui"], "school.reg_com": school["reg_com"],
              "school.address": school["address"], "school.city": school["city"], "school.county": school["county"],
              "student.full_name": full_name, "student.cnp": student["cnp"],
              "invoice.number": record["invoice"]["number"], "payment.receipt_number": "TB/2026/000173",
              "payment.date": "17.03.2026", "payment.amount": "12.345,50", "payment.method": "Transfer bancar",
              "payment.notes": payment_terms}
    for key, value in values.items():
        html = html.replace("{{" + key + "}}", escape(value))
    argument = {"htmlContent": html, "templateFilename": document, "outputFilename": "chitanta-lunga.pdf"}
elif document.endswith(".html"):
    argument = {"request": dict(record, templatePath="/templates/" + document,
                                outputPath=document.replace(".html", ".pdf"), fieldMappings={})}
else:
    form_school = {k: school[k] for k in ("name", "address", "phone", "email", "cui", "reg_com")}
    form_school.update({k: v for k, v in school.items() if k.endswith("_cached_path")})
    form_student = {k: student.get(k) for k in ("first_name", "last_name", "previous_name", "father_initial",
                    "father_name", "mother_name", "cnp", "id_document_type", "id_series", "id_number", "address",
                    "address_number", "city", "county", "birth_date", "birth_place", "birth_county", "phone")}
    form_student.update({"bloc": "C12", "apartament": "187"})
    category = student["category_code"]
    data = {"school": form_school, "student": form_student}
    if document == "generate_invoice_pdf":
        data.update(invoice_number="TB-2026-000042", invoice_date="2026-03-02", subtotal=12600, discount=200,
                    total=12400, payment_schedule=payment_terms,
                    line_items=[{"description": "Pregătire teoretică și practică pentru categoria " + category +
                                 " cu instructor autorizat, inclusiv ore de conducere pe timp de noapte",
                                 "quantity": 1, "unit_price": 12000, "total": 12000},
                                {"description": "Ore suplimentare", "quantity": 4, "unit_price": 150, "total": 600}])
        argument = {"data": data, "invoiceId": "long", "studentId": "long"}
    elif document == "generate_receipt_pdf":
        data = {"school": form_school, "student_name": full_name, "receipt_number": "TB/2026/000173",
                "amount": 12345.5, "payment_method": "Transfer bancar", "description": payment_terms,
                "date": "2026-03-17"}
        argument = {"data": data, "paymentId": "long"}
    elif document == "generate_contract_pdf":
        data.update(category=category, theory_hours=30, practical_hours=40, total_price=12400,
                    payment_terms=payment_terms, contract_date="2026-03-02",
                    enrollment_number=student["enrollment_number"])
        argument = {"data": data, "studentId": "long", "enrollmentId": "long"}
    elif document == "generate_certificate_pdf":
        data.update(category=category, theory_hours_completed=30, practical_hours_completed=40,
                    issue_date="2026-05-29", certificate_number="TB/2026/000042")
        argument = {"data": data, "studentId": "long"}
    elif document == "generate_exam_request_pdf":
        data.update(category=category, exam_type="practical", request_date="2026-05-29")
        argument = {"data": data, "studentId": "long"}
    elif document == "generate_criminal_record_consent_pdf":
        data.update(county=school["county"])
        argument = {"data": data, "studentId": "long"}
    else:
        sys.exit(f"no request is known for {document}")
print(json.dumps(argument, ensure_ascii=False))
PY
}

# values DOCUMENT FIELD...: the fixture's student values, one a line, then the school's and
# the staff's values that the document prints.
values() {
  "$python" - "$fixture" "$source_dir/templates" "$@" <<'PY'
import json, re, sys
fixture, templates, document = sys.argv[1:4]
record = json.load(open(fixture, encoding="utf-8"))
for field in sys.argv[4:]:
    print(record["student"][field])
school, instructor, professor = record["school"], record["instructor"], record["professor"]
printed = {f"school.{k}": school[k] for k in ("name", "address", "city", "county", "phone", "email", "cui", "reg_com",
                                              "authorization_number", "director_name", "manager_name", "secretary_name")}
printed.update({"school.instructor_name": instructor["name"], "school.instructor_license": instructor["license"],
                "school.professor_name": professor["name"],
                "school.professor_certificate_series": professor["certificate_series"],
                "school.professor_certificate_number": professor["certificate_number"]})
if document.endswith(".html"):
    keys = set(re.findall(r"\{\{(school\.[a-z_]+)\}\}", open(f"{templates}/{document}", encoding="utf-8").read()))
    if document == "chitanta-plata.html":  # the test fills only these, as the web interface does
        keys &= {"school.name", "school.cui", "school.reg_com", "school.address", "school.city", "school.county"}
elif document == "generate_criminal_record_consent_pdf":
    keys = set()
elif document == "generate_exam_request_pdf":  # the school where the courses were taken
    keys = {"school.name", "school.address", "school.phone", "school.email"}
else:  # every other form prints the letterhead or the supplier's block
    keys = {"school.name", "school.address", "school.phone", "school.email", "school.cui", "school.reg_com"}
for key in sorted(keys & printed.keys()):
    print(printed[key])
PY
}

for fixture in "$fixtures/record.json" "$fixtures/limits.json"; do
  record=$(basename "$fixture" .json)
  for entry in "${documents[@]}"; do
    read -r document pages min_size prints <<<"$entry"
    label="$document ($record)"
    case $document in
      chitanta-plata.html) command=generate_pdf_from_html ;;
      *.html) command=generate_document_pdf ;;
      *) command=$document ;;
    esac
    if ! argument=$(request "$document"); then
      fail "$label: no request could be built"
      continue
    fi
    if ! answer=$("$invoke" --trusted "$command" "$argument" 2>&1); then
      fail "$label: $command failed: $answer"
      continue
    fi
    pdf=$("$python" -c 'import json,sys; print(json.loads(sys.argv[1]))' "$answer")
    # Forms answer a path inside the data folder.
    [[ $pdf == /* ]] || pdf=$data_dir/$pdf
    [ -s "$pdf" ] || { fail "$label: no PDF at $pdf"; continue; }
    [ -n "$keep" ] && cp "$pdf" "$keep/${document%.html}-$record.pdf"
    contains=()
    while IFS= read -r value; do contains+=(--contains "$value"); done < <(values "$document" first_name last_name $prints)
    "$python" "$checker" --pages "$pages" --min-size "$min_size" "${contains[@]}" "$label" "$pdf" ||
      failures=$((failures + 1))
  done
done

if ((failures > 0)); then
  echo "$failures document(s) failed"
  exit 1
fi
echo "every document keeps its long values on the page and apart"
