#!/bin/bash
# Two sessions at once against the test database that run.sh prepared
# (PGHOST, PGPORT, PGUSER, PGDATABASE): payments on one invoice, and new
# groups in one series. The first session holds its transaction open for a
# moment so that the second one really runs into it.
set -uo pipefail

failures=0
q() { psql -X -q -At -v ON_ERROR_STOP=1 -c "$1"; }
check() {  # description, actual, expected
  if [[ "$2" == "$3" ]]; then echo "ok - $1"; else echo "not ok - $1 (got '$2', expected '$3')"; failures=$((failures + 1)); fi
}
# Runs SQL in one transaction as the signed-in user (the database owner when
# the auth id is empty); $3 seconds of sleep before commit.
session() {  # auth id, sql, hold seconds, output file
  local sign_in=""
  [[ -n $1 ]] && sign_in="SELECT tests.act_as('$1') \\g /dev/null"
  psql -X -q -At -v ON_ERROR_STOP=1 >"$4" 2>&1 <<SQL
BEGIN;
$sign_in
$2;
SELECT pg_sleep($3) \\g /dev/null
COMMIT;
SQL
}
both() {  # auth id, sql of the first session, sql of the second session
  out="$(mktemp -d)"
  session "$1" "$2" 1.5 "$out/first" & first=$!
  # Start the second only once the first has done its work and holds its locks.
  for _ in $(seq 100); do
    [[ $(q "SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'SELECT pg_sleep(1.5)%' AND state = 'active'") == 1 ]] && break
    sleep 0.05
  done
  session "$1" "$3" 0 "$out/second" & second=$!
  wait $first; status_first=$?
  wait $second; status_second=$?
}

school=$(q "SELECT tests.school('Școala Concurență', 'admin@concurenta.ro')")
admin=$(q "SELECT tests.admin_of('$school')")
student=$(q "INSERT INTO students (school_id, first_name, last_name) VALUES ('$school', 'Ion', 'Plătitor') RETURNING id")
new_invoice() {
  # The invoice and its plan in one statement: they add up at the commit.
  q "WITH invoice AS (
       INSERT INTO student_invoices (school_id, student_id, invoice_number, base_price, total_price)
       VALUES ('$school', '$student', '$1', 1000, 1000) RETURNING id),
     plan AS (
       INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date)
       SELECT '$school', invoice.id, n, amount, public.local_today() + days
         FROM invoice, (VALUES (1, 400, 0), (2, 600, 30)) AS p (n, amount, days))
     SELECT id FROM invoice"
}
pay() { echo "SELECT public.record_payment('$school', '$1', $2, public.local_today(), 'cash', NULL, NULL, NULL)"; }
paid_state() {
  q "SELECT (SELECT sum(paid_amount) FROM payment_schedule WHERE student_invoice_id = '$1')
         || '/' || (SELECT coalesce(sum(amount), 0) FROM payments WHERE student_invoice_id = '$1' AND voided_at IS NULL)
         || '/' || (SELECT coalesce(sum(a.amount), 0) FROM payment_allocations a JOIN payments p ON p.id = a.payment_id
                     WHERE p.student_invoice_id = '$1' AND p.voided_at IS NULL)"
}

# Two payments that together exceed what is owed: one wins, the other is refused.
invoice=$(new_invoice C-1)
both "$admin" "$(pay "$invoice" 700)" "$(pay "$invoice" 700)"
check "the first of two overpaying payments is recorded" "$status_first" 0
check "the second is refused" "$status_second" 3
check "with the amount still outstanding" "$(grep -o 'Suma depășește totalul restant cu 400,00 RON' "$out/second")" \
  "Suma depășește totalul restant cu 400,00 RON"
check "paid amounts, payments and allocations agree" "$(paid_state "$invoice")" "700.00/700.00/700.00"

# Two payments that fit together: both count, nothing is lost.
invoice=$(new_invoice C-2)
both "$admin" "$(pay "$invoice" 500)" "$(pay "$invoice" 500)"
check "two fitting payments at once both succeed" "$status_first/$status_second" "0/0"
check "and the invoice is paid exactly" "$(paid_state "$invoice")" "1000.00/1000.00/1000.00"
check "every instalment is paid" "$(q "SELECT string_agg(status, ',' ORDER BY installment_number) FROM payment_schedule WHERE student_invoice_id = '$invoice'")" "paid,paid"

# A void racing a payment on the same invoice keeps the books consistent.
invoice=$(new_invoice C-3)
payment=$(q "SELECT tests.act_as('$admin'); $(pay "$invoice" 300)" | tail -n 1 | python3 -c 'import json,sys; print(json.load(sys.stdin)["payment_id"])')
both "$admin" "SELECT public.void_payment('$payment', 'greșit')" "$(pay "$invoice" 1000)"
check "a void and a payment of the whole amount at once both succeed" "$status_first/$status_second" "0/0"
check "and the books agree" "$(paid_state "$invoice")" "1000.00/1000.00/1000.00"

check "what the list keeps of each raced invoice equals what its rows add up to" \
  "$(q "SELECT string_agg(invoice_number, ',') FROM tests.stale_invoice_totals WHERE school_id = '$school'")" ""

# Two writers of one invoice's instalments at once that no procedure holds apart
# (the system's own changes): what the list keeps of the invoice sees both.
invoice=$(new_invoice C-4)
both "" "UPDATE payment_schedule SET status = 'cancelled' WHERE student_invoice_id = '$invoice' AND installment_number = 1" \
  "UPDATE payment_schedule SET paid_amount = 100 WHERE student_invoice_id = '$invoice' AND installment_number = 2"
check "two changes of one invoice's instalments at once both succeed" "$status_first/$status_second" "0/0"
check "and the invoice's kept figures count both" \
  "$(q "SELECT paid || '/' || cancelled_unpaid FROM student_invoice_totals WHERE student_invoice_id = '$invoice'")" "100.00/400.00"

# Two new groups in one series at once get distinct numbers.
series=$(q "INSERT INTO series (school_id, name, category, start_date) VALUES ('$school', 'Seria Paralelă', 'B', public.local_today()) RETURNING id")
both "$admin" "SELECT public.auto_create_next_group('$series', '$school', 30)" "SELECT public.auto_create_next_group('$series', '$school', 30)"
check "two auto_create_next_group calls at once both succeed" "$status_first/$status_second" "0/0"
check "with distinct numbers" "$(q "SELECT string_agg(name, ',' ORDER BY group_number) FROM groups WHERE series_id = '$series'")" \
  "Grupa 1,Grupa 2,Grupa 3"

# Two pages that read the same next number and insert it at once.
insert_group="INSERT INTO groups (school_id, series_id, name, group_number) VALUES ('$school', '$series', 'Grupa 4', 4)"
both "$admin" "$insert_group" "$insert_group"
check "two inserts of the same group number at once both succeed" "$status_first/$status_second" "0/0"
check "and are numbered apart" "$(q "SELECT string_agg(name || '=' || group_number, ',' ORDER BY group_number) FROM groups WHERE series_id = '$series' AND group_number > 3")" \
  "Grupa 4=4,Grupa 5=5"

# Two pages that found the same group full at once: one group is opened, both get it.
full_series=$(q "INSERT INTO series (school_id, name, category, start_date) VALUES ('$school', 'Seria Plină', 'B', public.local_today()) RETURNING id")
full_group=$(q "UPDATE groups SET max_capacity = 1 WHERE series_id = '$full_series' RETURNING id")
service=$(q "INSERT INTO categories (school_id, code, name) VALUES ('$school', 'B', 'Curs B') RETURNING id")
q "INSERT INTO student_enrollments (school_id, student_id, category_id, group_id) VALUES ('$school', '$student', '$service', '$full_group')" >/dev/null
room="SELECT public.next_group_with_room('$full_group', '$school', 1)"
both "$admin" "$room" "$room"
check "two overflows out of one full group at once both succeed" "$status_first/$status_second" "0/0"
check "and open exactly one new group" "$(q "SELECT string_agg(name, ',' ORDER BY group_number) FROM groups WHERE series_id = '$full_series'")" "Grupa 1,Grupa 2"
check "which both are given" "$(cat "$out/first")" "$(cat "$out/second")"

# Two invoice numbers asked for at once are distinct.
both "$admin" "SELECT public.next_invoice_number('$school')" "SELECT public.next_invoice_number('$school')"
check "two invoice numbers asked for at once" "$(cat "$out/first")/$(cat "$out/second")" "INV-0001/INV-0002"

exit $((failures > 0))
