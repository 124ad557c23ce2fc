-- Rules on money, roles, accounts and consent that hold for every client of
-- the database (our pages, supabase-js, curl), not only for the forms that
-- keep them.

-- ---------------------------------------------------------------------------
-- Money columns hold real amounts. numeric(12, 2) already refuses ±Infinity,
-- but NaN passes every ">= 0" check (NaN sorts above every number).

ALTER TABLE public.categories
  ADD CONSTRAINT categories_base_price_finite CHECK (base_price <> 'NaN');
ALTER TABLE public.student_invoices
  ADD CONSTRAINT student_invoices_money_finite
    CHECK (base_price <> 'NaN' AND discount_value <> 'NaN' AND total_price <> 'NaN');
ALTER TABLE public.payment_schedule
  ADD CONSTRAINT payment_schedule_money_finite CHECK (amount <> 'NaN' AND paid_amount <> 'NaN');
ALTER TABLE public.payments
  ADD CONSTRAINT payments_amount_finite CHECK (amount <> 'NaN');
ALTER TABLE public.payment_allocations
  ADD CONSTRAINT payment_allocations_amount_finite CHECK (amount <> 'NaN');

-- The price after the discount is the base price less the discount: a
-- percentage of 0 to 100 (the total rounded to the ban either way), a fixed
-- amount no larger than the base price, or nothing at all.
ALTER TABLE public.student_invoices
  ADD CONSTRAINT student_invoices_discount_check CHECK (
    CASE
      WHEN discount_type IS NULL THEN total_price = base_price
      WHEN discount_type = 'fixed' THEN discount_value <= base_price AND total_price = base_price - discount_value
      ELSE discount_value <= 100
           AND abs(total_price - (base_price - base_price * discount_value / 100)) <= 0.005
    END);


-- ---------------------------------------------------------------------------
-- The live instalments of a live invoice add up exactly to its total at the
-- end of every transaction, however they were written: the procedures write
-- the invoice and its plan together, and a client's extra instalment (or an
-- invoice without its plan) is undone at commit.
-- Its body is in backend/procedures/payments.sql.
CREATE FUNCTION public.check_invoice_installments_sum() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE CONSTRAINT TRIGGER student_invoices_installments_sum
  AFTER INSERT OR UPDATE OF total_price, deleted_at ON public.student_invoices
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.check_invoice_installments_sum();
CREATE CONSTRAINT TRIGGER payment_schedule_installments_sum
  AFTER INSERT OR UPDATE OF amount, deleted_at, student_invoice_id OR DELETE ON public.payment_schedule
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.check_invoice_installments_sum();

-- ---------------------------------------------------------------------------
-- Roles. The administrator does everything; the secretary ("Secretary") the
-- office's daily work: students, enrolments, series and groups, lessons,
-- invoices, instalments and payments, documents; every other role (the
-- instructor) reads and makes documents. Catalog, staff, vehicles, templates
-- and their restrictions, users, the school's profile and the analytics
-- consent are the administrator's. The rule is a trigger, so it holds inside
-- the procedures too (they run as the owner, past row-level security).

-- The caller is an active administrator or secretary of the school (or a
-- super administrator).
-- Its body is in backend/procedures/tenant_and_users.sql.
CREATE FUNCTION public.can_do_office_work(p_school_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- BEFORE INSERT, UPDATE or DELETE of a row: TG_ARGV[0] is 'office' or
-- 'admin'. Writes without a signed-in caller (the service role, migrations,
-- seeds) are not a role's. Bringing stored instalment statuses up to date
-- with today (refresh_payment_schedule_statuses, run by every list) is no
-- change of money and stays open to every member.
-- Its body is in backend/procedures/tenant_and_users.sql.
CREATE FUNCTION public.require_role_for_change() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT * FROM (VALUES
      ('students', 'office'), ('student_enrollments', 'office'), ('series', 'office'), ('groups', 'office'),
      ('lessons', 'office'), ('student_invoices', 'office'), ('payment_schedule', 'office'),
      ('payments', 'office'), ('payment_allocations', 'office'),
      ('categories', 'admin'), ('payment_presets', 'admin'), ('instructors', 'admin'), ('vehicles', 'admin'),
      ('template_category_restrictions', 'admin'), ('document_templates', 'admin')
    ) AS v (table_name, level)
  LOOP
    -- "_role" sorts ahead of the tables' other BEFORE triggers: nothing else
    -- reasons about a change the caller may not make.
    EXECUTE format('CREATE TRIGGER _role BEFORE INSERT OR UPDATE OR DELETE ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION public.require_role_for_change(%L)', t.table_name, t.level);
  END LOOP;
END
$$;

-- Consent to analytics and error reports is the administrator's; any member
-- may still store the school's anonymous id once (it changes no consent).
-- Its body is in backend/procedures/analytics.sql.
CREATE FUNCTION public.guard_consent_change() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER _role BEFORE INSERT OR UPDATE ON public.school_analytics_consent
  FOR EACH ROW EXECUTE FUNCTION public.guard_consent_change();

REVOKE EXECUTE ON FUNCTION public.can_do_office_work(uuid), public.require_role_for_change(),
  public.guard_consent_change(), public.check_invoice_installments_sum() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.can_do_office_work(uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.require_role_for_change(), public.guard_consent_change(),
  public.check_invoice_installments_sum() TO authenticated, service_role;

-- ---------------------------------------------------------------------------
-- A school keeps a live administrator. Changes of one school's accounts that
-- could remove an administrator are serialised first, and what the check
-- reads it reads as the owner: under the caller's row rule, a caller who has
-- just been deactivated by a concurrent change would see no role at all and
-- wave the change through.
-- Its body is in backend/procedures/tenant_and_users.sql.
CREATE FUNCTION public.school_keeps_another_admin(p_school_id uuid, p_user_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- Its body is in backend/procedures/tenant_and_users.sql.
CREATE FUNCTION public.role_is_admin(p_role_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

REVOKE EXECUTE ON FUNCTION public.school_keeps_another_admin(uuid, uuid), public.role_is_admin(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.school_keeps_another_admin(uuid, uuid), public.role_is_admin(uuid)
  TO authenticated, service_role;

-- ---------------------------------------------------------------------------
-- The catalog. A school never gets a second live service of the same code and
-- name: creations in one school are serialised, so two windows saving the same
-- service at once make one. (Renaming an existing service is the form's
-- business and stays free.)
-- Its body is in backend/procedures/catalog.sql.
CREATE FUNCTION public.guard_new_category() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER categories_unique_new BEFORE INSERT ON public.categories
  FOR EACH ROW EXECUTE FUNCTION public.guard_new_category();

-- The default preset stays the default until another preset takes the flag
-- (payment_presets_single_default hands it over from inside its own update).
-- Its body is in backend/procedures/catalog.sql.
CREATE FUNCTION public.guard_default_preset() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER payment_presets_keep_default BEFORE UPDATE OF is_default ON public.payment_presets
  FOR EACH ROW EXECUTE FUNCTION public.guard_default_preset();
REVOKE EXECUTE ON FUNCTION public.guard_new_category(), public.guard_default_preset() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guard_new_category(), public.guard_default_preset() TO authenticated, service_role;



-- ---------------------------------------------------------------------------
-- The branding bucket keeps only the five images of each school, as PNG files
-- whose header reads (signature, a first IHDR chunk with a sound size, depth,
-- colour type and checksum), within the bucket's own size limit: whatever a
-- client names or labels its upload, nothing else is ever served from it.
-- The check sits on the storage tables only where they are this backend's own:
-- the gateway's migrations made them under the role that applies every
-- migration, which owns the schema and the objects table. A hosted service
-- keeps its storage schema under a role of its own; there the bucket's own
-- settings (type image/png, the size limit) hold the rule.
DO $storage$
BEGIN
  IF NOT coalesce((SELECT pg_get_userbyid(n.nspowner) = current_user AND pg_get_userbyid(c.relowner) = current_user
                     FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                    WHERE c.oid = to_regclass('storage.objects')), false) THEN
    RETURN;
  END IF;
  -- Its body is in backend/procedures/school_assets.sql.
  CREATE FUNCTION storage.crc32(p_bytes bytea) RETURNS bigint
  LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

  -- Its body is in backend/procedures/school_assets.sql.
  CREATE FUNCTION storage.png_header_is_sound(p_content bytea) RETURNS boolean
  LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

  -- Its body is in backend/procedures/school_assets.sql.
  CREATE FUNCTION storage.guard_school_asset() RETURNS trigger
  LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
  CREATE TRIGGER objects_school_asset BEFORE INSERT OR UPDATE ON storage.objects
    FOR EACH ROW EXECUTE FUNCTION storage.guard_school_asset();
END
$storage$;

-- ---------------------------------------------------------------------------
-- The usage-analytics collector keeps an event only for a school that has
-- consented now (so a withdrawal holds even for pages opened before it), at
-- most a day's quota per school, and nothing older than the two years the
-- privacy policy states. Events name their school only by its hash.
ALTER TABLE analytics.events ADD COLUMN school_id_hash text;
CREATE INDEX events_school_received_idx ON analytics.events (school_id_hash, received_at);
CREATE INDEX events_received_idx ON analytics.events (received_at);
CREATE INDEX school_analytics_consent_hash_idx
  ON public.school_analytics_consent ((encode(sha256(decode(school_id::text, 'escape')), 'hex')));

-- Its body is in backend/procedures/analytics.sql.
CREATE FUNCTION analytics.collect_event(p_app_key text, p_app_version text, p_event_name text, p_props jsonb,
                                        p_daily_quota integer) RETURNS text
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
REVOKE EXECUTE ON FUNCTION analytics.collect_event(text, text, text, jsonb, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION analytics.collect_event(text, text, text, jsonb, integer) TO service_role;

-- ---------------------------------------------------------------------------
-- No account's address holds a character that shows as nothing (controls,
-- spaces, zero-width and direction marks, variation selectors, fillers, tags):
-- such an address would sign in beside the real one it looks like. The check
-- on the accounts table holds where that table is this backend's own (made by
-- the gateway's migrations under the role that applies every migration); a
-- hosted service keeps its accounts under a role of its own, and the same check
-- on public.users keeps such an address out of every school.
DO $auth$
BEGIN
  IF NOT coalesce((SELECT pg_get_userbyid(n.nspowner) = current_user AND pg_get_userbyid(c.relowner) = current_user
                     FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                    WHERE c.oid = to_regclass('auth.users')), false) THEN
    RETURN;
  END IF;
  ALTER TABLE auth.users ADD CONSTRAINT users_email_visible CHECK (
    email !~ '[\x01-\x20\x7f-\xa0\xad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f\u2000-\u200f\u2028-\u202f\u205f-\u206f\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufffb\U0001d173-\U0001d17a\U000e0000-\U000e0fff]');
END
$auth$;
ALTER TABLE public.users ADD CONSTRAINT users_email_visible CHECK (
  email !~ '[\x01-\x20\x7f-\xa0\xad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f\u2000-\u200f\u2028-\u202f\u205f-\u206f\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufffb\U0001d173-\U0001d17a\U000e0000-\U000e0fff]');
