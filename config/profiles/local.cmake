# Local profile: the stand-in backend on this machine (scripts/backend).
set(SARVELIN_PRODUCT_NAME "Sarvelin")
set(SARVELIN_IDENTIFIER "ro.sarvelin.desktop")
set(SARVELIN_BACKEND_URL "https://localhost:54321")
# The connect-src source that admits the backend.
set(SARVELIN_BACKEND_HOSTS "${SARVELIN_BACKEND_URL}")
# connect-src hosts: backend (also the local analytics collector, /analytics/v1/events), product web domain, crash reports, code host, its raw-content domain
set(SARVELIN_CSP_CONNECT_HOSTS "${SARVELIN_BACKEND_HOSTS} https://sarvelin.ro https://*.sentry.io https://github.com https://*.githubusercontent.com")
# Comma-separated host endings from which school images may be downloaded.
set(SARVELIN_STORAGE_HOST_ENDINGS "localhost")
set(SARVELIN_UPDATE_ENDPOINT "https://localhost:54330/latest.json")
set(SARVELIN_UPDATE_PUBKEY "")
set(SARVELIN_DEV_URL "http://localhost:5173")
set(SARVELIN_USE_DEV_SERVER OFF)
