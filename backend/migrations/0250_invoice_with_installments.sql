-- An invoice and its instalment plan written together: the number is
-- allocated, the invoice and every instalment inserted and the amounts
-- checked in one transaction, so a refusal anywhere leaves no invoice behind
-- and hands out no number. It runs with the caller's rights: row-level
-- security, the actor stamp, the same-school check and the unpaid-instalment
-- guard apply exactly as to a client's own inserts.
CREATE FUNCTION public.create_invoice_with_installments(
  p_school_id uuid, p_student_id uuid, p_enrollment_id uuid, p_invoice_date date,
  p_base_price numeric, p_discount_type text, p_discount_value numeric, p_discount_reason text,
  p_total_price numeric, p_payment_preset_id uuid, p_installments jsonb) RETURNS jsonb
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The refusal of a wrong sum names both amounts in the money format.
GRANT EXECUTE ON FUNCTION public.format_ron(numeric) TO authenticated;
REVOKE EXECUTE ON FUNCTION public.create_invoice_with_installments(
  uuid, uuid, uuid, date, numeric, text, numeric, text, numeric, uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.create_invoice_with_installments(
  uuid, uuid, uuid, date, numeric, text, numeric, text, numeric, uuid, jsonb) TO authenticated, service_role;
