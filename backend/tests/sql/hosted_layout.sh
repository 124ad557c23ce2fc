#!/bin/bash
# The application's numbered migrations (those after the gateway's own
# 0001-0099) and the procedure files on a database laid out as a hosted service
# lays it out, on the cluster run.sh prepared (PGHOST, PGPORT, PGUSER, a
# superuser): a role of the service owns the auth and storage schemas and their
# tables, and the role that applies the migrations owns the database but may
# only read accounts and stored objects (and reference accounts). Every file
# loads; the checks written against the local backend's own auth and storage
# tables stay out of the service's tables, while the one on public.users is in
# place. On the local layout (the database run.sh built, whose auth and storage
# tables the gateway's migrations made) both checks refuse what they must.
set -uo pipefail
export PGOPTIONS="-c client_min_messages=warning"

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
failures=0
check() {  # description, actual, expected
  if [[ "$2" == "$3" ]]; then echo "ok - $1"; else echo "not ok - $1 (got '$2', expected '$3')"; failures=$((failures + 1)); fi
}
q() { psql -X -q -At -v ON_ERROR_STOP=1 "$@"; }
work="$(mktemp -d)"
db=hosted_layout
cleanup() {
  q -d postgres -c "DROP DATABASE IF EXISTS $db" -c "DROP ROLE IF EXISTS hosted_tenant" -c "DROP ROLE IF EXISTS hosted_service" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# The service's roles and the tenant's database; the request roles are the
# service's too (a cluster that has them from the local layout keeps them).
q -d postgres -c "DROP DATABASE IF EXISTS $db" >/dev/null
q -d postgres <<'SQL'
DO $$
DECLARE
  name text;
BEGIN
  FOREACH name IN ARRAY ARRAY['anon', 'authenticated', 'service_role', 'hosted_service'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = name) THEN
      EXECUTE format('CREATE ROLE %I NOLOGIN NOINHERIT', name);
    END IF;
  END LOOP;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'hosted_tenant') THEN
    CREATE ROLE hosted_tenant LOGIN NOSUPERUSER NOCREATEROLE;
  END IF;
END
$$;
CREATE DATABASE hosted_layout OWNER hosted_tenant;
SQL

# The service's accounts and storage, in their own shape (objects keep their
# bytes elsewhere and only metadata here), under the service's role.
q -d "$db" <<'SQL'
CREATE SCHEMA auth AUTHORIZATION hosted_service;
CREATE SCHEMA storage AUTHORIZATION hosted_service;
SET ROLE hosted_service;
CREATE TABLE auth.users (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  email varchar(255),
  encrypted_password varchar(255),
  raw_user_meta_data jsonb,
  raw_app_meta_data jsonb,
  email_confirmed_at timestamptz,
  created_at timestamptz,
  updated_at timestamptz
);
CREATE FUNCTION auth.jwt() RETURNS jsonb LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb $$;
CREATE FUNCTION auth.uid() RETURNS uuid LANGUAGE sql STABLE AS $$ SELECT nullif(auth.jwt() ->> 'sub', '')::uuid $$;
CREATE FUNCTION auth.role() RETURNS text LANGUAGE sql STABLE AS $$ SELECT auth.jwt() ->> 'role' $$;
CREATE TABLE storage.buckets (
  id text PRIMARY KEY,
  name text NOT NULL,
  public boolean DEFAULT false,
  file_size_limit bigint,
  allowed_mime_types text[]
);
CREATE TABLE storage.objects (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  bucket_id text REFERENCES storage.buckets (id),
  name text,
  owner uuid,
  metadata jsonb,
  created_at timestamptz DEFAULT now(),
  updated_at timestamptz DEFAULT now()
);
INSERT INTO storage.buckets (id, name, public, file_size_limit, allowed_mime_types)
VALUES ('school-assets', 'school-assets', true, 2097152, ARRAY['image/png']);
GRANT USAGE ON SCHEMA auth, storage TO hosted_tenant, anon, authenticated, service_role;
GRANT SELECT, REFERENCES ON auth.users TO hosted_tenant;
GRANT SELECT ON storage.buckets, storage.objects TO hosted_tenant;
RESET ROLE;
SQL

# The tenant applies every file in order, one transaction each, as the
# service's own migration tool would.
loaded=0
for file in "$source_dir"/backend/migrations/[0-9][0-9][0-9][0-9]_*.sql "$source_dir"/backend/procedures/*.sql; do
  [[ $(basename "$file") == 00* ]] && continue
  if q -U hosted_tenant -d "$db" -1 -f "$file" >/dev/null 2>"$work/said"; then
    loaded=$((loaded + 1))
  else
    echo "not ok - $(basename "$file") loads on the hosted layout: $(grep -m 1 ERROR "$work/said")"
    failures=$((failures + 1))
  fi
done
expected=$(ls "$source_dir"/backend/migrations/[0-9][0-9][0-9][0-9]_*.sql "$source_dir"/backend/procedures/*.sql \
             | xargs -n 1 basename | grep -vc '^00')
check "every migration after the gateway's and every procedure file loads on the hosted layout" "$loaded" "$expected"

check "the service's accounts and storage tables keep no check, trigger or function of ours" \
  "$(q -d "$db" -c "SELECT (SELECT count(*) FROM pg_constraint WHERE conrelid = 'auth.users'::regclass AND contype = 'c')
                       || ' ' || (SELECT count(*) FROM pg_trigger WHERE tgrelid = 'storage.objects'::regclass AND NOT tgisinternal)
                       || ' ' || (SELECT count(*) FROM pg_proc WHERE pronamespace = 'storage'::regnamespace)")" "0 0 0"
check "the address check on the school's users holds on the hosted layout" \
  "$(q -d "$db" -c "SELECT count(*) FROM pg_constraint WHERE conrelid = 'public.users'::regclass AND conname = 'users_email_visible'")" 1

# The local layout: an account address with a zero-width space and an HTML
# page stored as a branding image are refused by the tables themselves.
refused() {  # statement: the error it raises, or "accepted"
  local said
  said=$(q -c "BEGIN; $1; ROLLBACK" 2>&1 >/dev/null | sed -n 's/^ERROR: *//p' | head -n 1)
  echo "${said:-accepted}"
}
check "the local accounts table refuses an address with a zero-width space" \
  "$(refused "INSERT INTO auth.users (email, encrypted_password) VALUES (E'admin@scoala-demo.ro\u200b', 'x')")" \
  'new row for relation "users" violates check constraint "users_email_visible"'
check "the local storage refuses an HTML page under a branding image's name" \
  "$(refused "INSERT INTO storage.objects (bucket_id, name, content, content_type)
              VALUES ('school-assets', '00000000-0000-4000-8000-000000000001/logo.png', '<html></html>'::bytea, 'image/png')")" \
  'Doar fișiere PNG sunt acceptate.'

[[ $failures == 0 ]]
