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
LANGUAGE plpgsql SECURITY INVOKER SET search_path = public, pg_temp AS $$
DECLARE
  number text;
  inv public.student_invoices;
  item jsonb;
  position integer := 0;
  amount numeric;
  due date;
  total_bani numeric := 0;
BEGIN
  PERFORM public.require_plausible_date(p_invoice_date, 'p_invoice_date');
  IF NOT public.can_access_school(p_school_id) THEN
    PERFORM public.refuse('Nu aveți acces la această școală.');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.students
                  WHERE id = p_student_id AND school_id = p_school_id AND deleted_at IS NULL) THEN
    PERFORM public.refuse('Cursantul nu a fost găsit.');
  END IF;
  IF p_enrollment_id IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM public.student_enrollments
        WHERE id = p_enrollment_id AND student_id = p_student_id AND deleted_at IS NULL) THEN
    PERFORM public.refuse('Înscrierea nu aparține cursantului.');
  END IF;
  IF p_discount_type IS NOT NULL AND p_discount_type NOT IN ('fixed', 'percent') THEN
    PERFORM public.refuse('Tip de discount invalid.');
  END IF;
  IF p_total_price IS NULL OR p_total_price < 0 OR p_total_price <> round(p_total_price, 2) THEN
    PERFORM public.refuse('Totalul facturii nu este valid.');
  END IF;
  IF p_installments IS NULL OR jsonb_typeof(p_installments) <> 'array' THEN
    PERFORM public.refuse('Planul de plată nu este valid.');
  END IF;
  IF jsonb_array_length(p_installments) = 0 AND p_total_price <> 0 THEN
    PERFORM public.refuse('Factura trebuie să aibă cel puțin o rată.');
  END IF;

  number := public.next_invoice_number(p_school_id);
  IF number IS NULL THEN
    PERFORM public.refuse('Numărul facturii nu a putut fi alocat');
  END IF;

  INSERT INTO public.student_invoices (school_id, student_id, enrollment_id, invoice_number, invoice_date,
                                       base_price, discount_type, discount_value, discount_reason,
                                       total_price, payment_preset_id, created_by)
  VALUES (p_school_id, p_student_id, p_enrollment_id, number, coalesce(p_invoice_date, current_date),
          coalesce(p_base_price, 0), p_discount_type,
          CASE WHEN p_discount_type IS NULL THEN 0 ELSE coalesce(p_discount_value, 0) END,
          CASE WHEN p_discount_type IS NULL THEN NULL ELSE nullif(btrim(coalesce(p_discount_reason, '')), '') END,
          p_total_price, p_payment_preset_id, public.current_app_user_id())
  RETURNING * INTO inv;

  -- Each instalment is checked as it is written; a refusal undoes the invoice
  -- and the number with it.
  FOR item IN SELECT value FROM jsonb_array_elements(p_installments) WITH ORDINALITY ORDER BY ordinality LOOP
    position := position + 1;
    amount := CASE WHEN jsonb_typeof(item -> 'amount') = 'number' THEN (item ->> 'amount')::numeric END;
    IF amount IS NULL OR amount <= 0 THEN
      PERFORM public.refuse(format('Rata %s: suma trebuie să fie mai mare decât 0.', position));
    END IF;
    IF amount <> round(amount, 2) THEN
      PERFORM public.refuse(format('Rata %s: suma poate avea cel mult 2 zecimale.', position));
    END IF;
    IF coalesce(item ->> 'due_date', '') !~ '^\d{4}-\d{2}-\d{2}$' THEN
      PERFORM public.refuse(format('Rata %s: data scadenței nu este validă.', position));
    END IF;
    BEGIN
      due := (item ->> 'due_date')::date;
    EXCEPTION WHEN others THEN
      PERFORM public.refuse(format('Rata %s: data scadenței nu este validă.', position));
    END;
    INSERT INTO public.payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date,
                                         paid_amount, paid_date, status)
    VALUES (p_school_id, inv.id, position, amount, due, 0, NULL, 'pending');
    total_bani := total_bani + amount * 100;
  END LOOP;

  IF total_bani <> p_total_price * 100 THEN
    PERFORM public.refuse('Suma ratelor (' || public.format_ron(total_bani / 100)
                          || ') nu este egală cu totalul facturii (' || public.format_ron(p_total_price) || ').');
  END IF;

  RETURN to_jsonb(inv);
END
$$;

-- The refusal of a wrong sum names both amounts in the money format.
GRANT EXECUTE ON FUNCTION public.format_ron(numeric) TO authenticated;
REVOKE EXECUTE ON FUNCTION public.create_invoice_with_installments(
  uuid, uuid, uuid, date, numeric, text, numeric, text, numeric, uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.create_invoice_with_installments(
  uuid, uuid, uuid, date, numeric, text, numeric, text, numeric, uuid, jsonb) TO authenticated, service_role;
