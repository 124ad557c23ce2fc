#include "collector/collector_routes.hpp"

#include <chrono>

#include "collector/collected_event.hpp"
#include "auth/identity.hpp"
#include "core/log.hpp"
#include "http/http_util.hpp"

namespace gateway::collector {

namespace {

using nlohmann::json;

void collect(App& app, const httplib::Request& req, httplib::Response& res) {
  // Like every route, the collector serves only callers that hold one of the backend's keys.
  try {
    identify(req, app);
  } catch (const ApiError&) {
    http::send_json(res, 401, json{{"error", "Cheie de acces lipsă sau invalidă."}});
    return;
  }
  // One client's flood is cut off before it costs the database anything.
  const auto& limits = app.config().rate_limits;
  const auto verdict = app.rate_limiter().attempt("analytics:" + req.remote_addr, limits.analytics_events_per_minute,
                                                  std::chrono::seconds(60));
  if (!verdict.allowed) {
    res.set_header("Retry-After", std::to_string(verdict.retry_after_seconds));
    http::send_json(res, 429, json{{"error", "Prea multe evenimente; reîncercați mai târziu."}});
    return;
  }
  EventRead read = read_event(req.body);
  if (!read.event) {
    http::send_json(res, read.status, json{{"error", read.problem}});
    return;
  }
  const CollectedEvent& event = *read.event;
  try {
    // The events table belongs to no school: only the service side writes it, on its own pool share.
    db::Transaction tx(app.pool(), db::Role::service_role, "{}", false, "analytics-collector");
    // The database keeps the event only for a school that consents now, within its daily quota.
    auto r = tx.exec("SELECT analytics.collect_event($1, $2, $3, $4::jsonb, $5::integer)",
                     {event.app_key, event.app_version, event.name, event.props.dump(),
                      std::to_string(limits.analytics_events_per_school_per_day)});
    tx.commit();
    const std::string outcome = r.text(0, 0);
    if (outcome == "no_consent") {
      http::send_json(res, 403, json{{"error", "Școala nu a consimțit la statisticile de utilizare."}});
      return;
    }
    if (outcome == "school_quota") {
      http::send_json(res, 429, json{{"error", "Școala a trimis prea multe evenimente astăzi."}});
      return;
    }
  } catch (const db::DbError& e) {
    // Data errors (a NUL character in a text, for one) are the sender's; anything else is ours.
    if (e.sqlstate.rfind("22", 0) == 0) {
      http::send_json(res, 400, json{{"error", "Evenimentul conține valori care nu pot fi păstrate."}});
      return;
    }
    log_error("analytics collector: database error " + e.sqlstate);
    http::send_json(res, 503, json{{"error", "Evenimentul nu a putut fi înregistrat."}});
    return;
  }
  res.status = 202;
}

}  // namespace

void register_routes(httplib::Server& server, App& app) {
  server.Post("/analytics/v1/events", [&app](const httplib::Request& req, httplib::Response& res) { collect(app, req, res); });
}

}  // namespace gateway::collector
