/*
 * Finds out whether the backend's certificate was issued by an extra CA and, if so, makes the web
 * context accept that one certificate for that host. A worker thread connects over TLS, and two
 * chained signal handlers check the peer against the CA during the handshake. The result travels
 * through a future, which the second public function waits on before it changes the context.
 * Failures along the way leave the certificate null, which means no exception is added.
 */
#include "shell/backend_trust.hpp"

#include <gio/gio.h>

#include <cstdlib>

#include "core/log.hpp"

namespace sarvelin::shell {
namespace {

struct Probe {
  GTlsCertificate* ca = nullptr;
  GTlsCertificate* accepted = nullptr;
  std::string host;
};

// GIO emits this signal when its own validation rejects the peer, so a certificate the system
// already accepts leaves `accepted` null. The check covers both issuer and host name, and a single
// problem flag refuses the peer.
gboolean on_accept_certificate(GTlsConnection*, GTlsCertificate* peer, GTlsCertificateFlags, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  GSocketConnectable* identity = g_network_address_new(probe->host.c_str(), 0);
  const GTlsCertificateFlags problems = g_tls_certificate_verify(peer, identity, probe->ca);
  g_object_unref(identity);
  if (problems != 0) return FALSE;
  // This extra reference lets the certificate outlive the connection; it passes through
  // ProbedCertificate and is released in trust_probed_certificate.
  probe->accepted = G_TLS_CERTIFICATE(g_object_ref(peer));
  return TRUE;
}

void on_client_event(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection,
                     gpointer data) {
  // The handler has to be attached at this event: the TLS connection exists by now, but its
  // handshake has not started.
  if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING)
    g_signal_connect(connection, "accept-certificate", G_CALLBACK(on_accept_certificate), data);
}

}  // namespace

namespace {

ProbedCertificate fetch_and_check(const std::string& backend_url, const std::string& ca_file) {
  GError* error = nullptr;
  Probe probe;
  probe.ca = g_tls_certificate_new_from_file(ca_file.c_str(), &error);
  if (probe.ca == nullptr) {
    log::warn("shell::tls", std::string("cannot read the extra CA certificate: ") + error->message);
    g_error_free(error);
    return {};
  }
  GUri* uri = g_uri_parse(backend_url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) {
    g_object_unref(probe.ca);
    return {};
  }
  probe.host = g_uri_get_host(uri);
  const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : 443;
  g_uri_unref(uri);

  // A context of this thread's own, so nothing of the window's main loop runs here.
  GMainContext* own = g_main_context_new();
  g_main_context_push_thread_default(own);
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_tls(client, TRUE);
  g_socket_client_set_timeout(client, 3);
  g_signal_connect(client, "event", G_CALLBACK(on_client_event), &probe);
  // The call is synchronous, so the handlers have finished with the stack-held `probe` when it
  // returns.
  GSocketConnection* connection =
      g_socket_client_connect_to_host(client, probe.host.c_str(), static_cast<guint16>(port), nullptr, &error);
  if (connection != nullptr) {
    g_object_unref(connection);  // the handshake, and so the check, happened while connecting
  } else {
    log::warn("shell::tls", std::string("backend not reachable for its certificate: ") + error->message);
    g_error_free(error);
  }
  g_object_unref(client);
  g_object_unref(probe.ca);
  g_main_context_pop_thread_default(own);
  g_main_context_unref(own);
  return {probe.accepted, probe.host};
}

}  // namespace

std::future<ProbedCertificate> probe_backend_certificate(const std::string& backend_url) {
  const char* ca_file = std::getenv("SARVELIN_EXTRA_CA_FILE");
  if (ca_file == nullptr || *ca_file == '\0' || backend_url.rfind("https://", 0) != 0) {
    // With nothing to probe, an already fulfilled future with a null certificate lets the caller
    // take the same path without a thread.
    std::promise<ProbedCertificate> none;
    none.set_value({});
    return none.get_future();
  }
  return std::async(std::launch::async, fetch_and_check, backend_url, std::string(ca_file));
}

void trust_probed_certificate(WebKitWebContext* context, std::future<ProbedCertificate>& probe) {
  // get() blocks until the probe ends and leaves the future invalid, so a second call with the
  // same future returns here.
  if (!probe.valid()) return;
  ProbedCertificate probed = probe.get();
  if (probed.certificate == nullptr) return;
  webkit_web_context_allow_tls_certificate_for_host(context, probed.certificate, probed.host.c_str());
  g_object_unref(probed.certificate);
}

}  // namespace sarvelin::shell
