# Hosted profile: the production backend and release feed.
set(SARVELIN_PRODUCT_NAME "Sarvelin")
set(SARVELIN_IDENTIFIER "ro.sarvelin.desktop")
set(SARVELIN_BACKEND_URL "https://sarvelin.supabase.co")
# The connect-src source that admits the backend (any project of the service).
set(SARVELIN_BACKEND_HOSTS "https://*.supabase.co")
# The usage-analytics service (the web build takes its address as PUBLIC_ANALYTICS_URL).
set(SARVELIN_ANALYTICS_HOST "https://eu.analytics.sarvelin.ro")
set(SARVELIN_CSP_CONNECT_HOSTS "${SARVELIN_BACKEND_HOSTS} ${SARVELIN_ANALYTICS_HOST} https://sarvelin.ro https://*.sentry.io https://github.com https://*.githubusercontent.com")
set(SARVELIN_STORAGE_HOST_ENDINGS ".supabase.co")
set(SARVELIN_UPDATE_ENDPOINT "https://github.com/sarvelin/sarvelin-releases/releases/latest/download/latest.json")
set(SARVELIN_UPDATE_PUBKEY "")
set(SARVELIN_DEV_URL "http://localhost:5173")
set(SARVELIN_USE_DEV_SERVER OFF)
