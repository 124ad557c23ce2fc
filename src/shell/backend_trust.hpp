// Lets the window reach a backend whose certificate comes from a private CA
// (the local backend), without touching the system's trust store.
#pragma once

#include <webkit2/webkit2.h>

#include <future>
#include <string>

namespace sarvelin::shell {

// The backend's leaf certificate, once checked against the extra CA (none when
// there is nothing to trust or the check failed).
struct ProbedCertificate {
  GTlsCertificate* certificate = nullptr;  // owned
  std::string host;
};

// When SARVELIN_EXTRA_CA_FILE names a CA certificate, fetches the leaf
// certificate of `backend_url`'s host on a thread of its own (a TLS handshake,
// while the window starts) and checks that this CA issued it.
std::future<ProbedCertificate> probe_backend_certificate(const std::string& backend_url);

// Allows exactly the probed certificate for its host in `context`.
void trust_probed_certificate(WebKitWebContext* context, std::future<ProbedCertificate>& probe);

}  // namespace sarvelin::shell
