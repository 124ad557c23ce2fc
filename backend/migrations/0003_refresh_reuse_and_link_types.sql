-- When a refresh token was spent, so that two tabs (or a retry after a lost
-- answer) refreshing at the same moment do not end the session.
ALTER TABLE auth.refresh_tokens ADD COLUMN IF NOT EXISTS revoked_at timestamptz;

-- E-mailed links: password recovery and, when accounts are not confirmed at
-- once, sign-up confirmation.
ALTER TABLE auth.one_time_tokens DROP CONSTRAINT IF EXISTS one_time_tokens_token_type_check;
ALTER TABLE auth.one_time_tokens ADD CONSTRAINT one_time_tokens_token_type_check
  CHECK (token_type IN ('recovery', 'signup'));
