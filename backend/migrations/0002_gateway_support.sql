-- What the gateway itself keeps in the database: its login role, sessions and
-- refresh tokens, one-time tokens of e-mailed links, the object storage, and
-- the notice that tells it to reload its schema cache after DDL.

-- The gateway logs in as this role and switches to anon, authenticated or
-- service_role for each request; it owns nothing and inherits nothing.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'authenticator') THEN
    CREATE ROLE authenticator LOGIN NOINHERIT;
  END IF;
END
$$;
GRANT anon, authenticated, service_role TO authenticator;

-- One sign-in: every refresh token issued for it belongs to it, so signing out
-- ends the whole chain.
CREATE TABLE auth.sessions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  ended_at timestamptz
);
CREATE INDEX sessions_user_idx ON auth.sessions (user_id);

-- Refresh tokens are stored only as their SHA-256 digest; each is used once.
CREATE TABLE auth.refresh_tokens (
  id bigserial PRIMARY KEY,
  token_hash text NOT NULL UNIQUE,
  session_id uuid NOT NULL REFERENCES auth.sessions (id) ON DELETE CASCADE,
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  revoked boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX refresh_tokens_session_idx ON auth.refresh_tokens (session_id);

-- Tokens carried by e-mailed links (password recovery, sign-up confirmation), stored as digests.
CREATE TABLE auth.one_time_tokens (
  id bigserial PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  token_type text NOT NULL CHECK (token_type IN ('recovery', 'signup')),
  token_hash text NOT NULL UNIQUE,
  created_at timestamptz NOT NULL DEFAULT now(),
  expires_at timestamptz NOT NULL,
  used_at timestamptz
);

GRANT SELECT, INSERT, UPDATE, DELETE ON auth.sessions, auth.refresh_tokens, auth.one_time_tokens TO service_role;
GRANT USAGE ON SEQUENCE auth.refresh_tokens_id_seq, auth.one_time_tokens_id_seq TO service_role;

-- Object storage: buckets and their objects, kept in the database so that an
-- upload is one transaction.
CREATE SCHEMA IF NOT EXISTS storage;
GRANT USAGE ON SCHEMA storage TO service_role;

CREATE TABLE storage.buckets (
  id text PRIMARY KEY,
  public boolean NOT NULL DEFAULT false,
  file_size_limit bigint,
  allowed_mime_types text[],
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE storage.objects (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  bucket_id text NOT NULL REFERENCES storage.buckets (id),
  name text NOT NULL,
  owner uuid,
  content bytea NOT NULL,
  content_type text NOT NULL,
  cache_control text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (bucket_id, name)
);

GRANT SELECT, INSERT, UPDATE, DELETE ON storage.buckets, storage.objects TO service_role;

-- School branding images: PNG only, at most 2 MiB, readable by anyone with the URL.
INSERT INTO storage.buckets (id, public, file_size_limit, allowed_mime_types)
VALUES ('school-assets', true, 2097152, ARRAY['image/png'])
ON CONFLICT (id) DO NOTHING;

-- Any DDL tells the gateway to reload its schema cache (tables, columns,
-- foreign keys and functions it checks requests against).
CREATE SCHEMA IF NOT EXISTS gateway_meta;

CREATE OR REPLACE FUNCTION gateway_meta.notify_schema_change() RETURNS event_trigger
LANGUAGE plpgsql AS $$
BEGIN
  NOTIFY pgrst, 'reload schema';
END
$$;

DROP EVENT TRIGGER IF EXISTS gateway_schema_reload_ddl;
CREATE EVENT TRIGGER gateway_schema_reload_ddl ON ddl_command_end
  EXECUTE FUNCTION gateway_meta.notify_schema_change();
DROP EVENT TRIGGER IF EXISTS gateway_schema_reload_drop;
CREATE EVENT TRIGGER gateway_schema_reload_drop ON sql_drop
  EXECUTE FUNCTION gateway_meta.notify_schema_change();
