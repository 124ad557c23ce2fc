-- Reads of a row's children (a student's enrolments, an invoice's instalments,
-- the embedded lists of the REST interface) ask by the parent's id alone, with
-- no "deleted_at IS NULL" a partial index could match. The row rules'
-- "school_id = … OR super administrator" keeps the school index out too, so
-- with partial indexes only each such read scanned the table of every school.
-- Full indexes serve both the filtered and the unfiltered reads.
DROP INDEX public.student_enrollments_student_idx;
CREATE INDEX student_enrollments_student_idx ON public.student_enrollments (student_id);
DROP INDEX public.student_enrollments_group_idx;
CREATE INDEX student_enrollments_group_idx ON public.student_enrollments (group_id);
DROP INDEX public.lessons_student_idx;
CREATE INDEX lessons_student_idx ON public.lessons (student_id);
DROP INDEX public.student_invoices_student_idx;
CREATE INDEX student_invoices_student_idx ON public.student_invoices (student_id);
DROP INDEX public.student_invoices_enrollment_idx;
CREATE INDEX student_invoices_enrollment_idx ON public.student_invoices (enrollment_id);
DROP INDEX public.payment_schedule_invoice_idx;
CREATE INDEX payment_schedule_invoice_idx ON public.payment_schedule (student_invoice_id);
DROP INDEX public.student_documents_student_idx;
CREATE INDEX student_documents_student_idx ON public.student_documents (student_id, generated_at DESC);
CREATE INDEX payments_student_idx ON public.payments (student_id);
CREATE INDEX student_group_history_group_idx ON public.student_group_history (group_id);
