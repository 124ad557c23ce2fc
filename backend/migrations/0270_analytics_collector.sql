-- The local stand-in for the usage-analytics service: every event the interface
-- sends is kept as received. The events belong to no school (they carry only
-- hashes), so they live in their own schema, out of the REST interface's reach;
-- only the service side writes and reads them.

CREATE SCHEMA analytics;
REVOKE ALL ON SCHEMA analytics FROM PUBLIC;
GRANT USAGE ON SCHEMA analytics TO service_role;

CREATE TABLE analytics.events (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  received_at timestamptz NOT NULL DEFAULT now(),
  app_key text NOT NULL CONSTRAINT events_app_key_check CHECK (app_key ~ '^[A-Za-z]-[A-Za-z]{2}-[0-9]{10}$'),
  app_version text NOT NULL CONSTRAINT events_app_version_check CHECK (length(app_version) BETWEEN 1 AND 64),
  event_name text NOT NULL CONSTRAINT events_event_name_check CHECK (event_name ~ '^[a-z][a-z0-9_]{0,63}$'),
  props jsonb NOT NULL CONSTRAINT events_props_check CHECK (jsonb_typeof(props) = 'object')
);
ALTER TABLE analytics.events ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON analytics.events FROM PUBLIC, anon, authenticated;
GRANT SELECT, INSERT ON analytics.events TO service_role;
