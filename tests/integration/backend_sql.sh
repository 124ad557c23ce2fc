#!/bin/bash
# Database tests of the backend schema (procedures, row-level security,
# triggers, concurrency) on a throwaway PostgreSQL cluster of their own, so
# they start from an empty database and never touch the demo data.
set -euo pipefail
exec "${SARVELIN_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/backend/tests/sql/run.sh"
