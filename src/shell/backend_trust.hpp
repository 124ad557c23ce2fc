// Lets the window reach a backend whose certificate comes from a private CA
// (the local backend), without touching the system's trust store.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace sarvelin::shell {

// When SARVELIN_EXTRA_CA_FILE names a CA certificate, fetches the leaf
// certificate of `backend_url`'s host, checks that this CA issued it, and
// allows exactly that certificate for that host in `context`.
void trust_backend_certificate(WebKitWebContext* context, const std::string& backend_url);

}  // namespace sarvelin::shell
