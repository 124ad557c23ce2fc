#pragma once
// The stand-in's e-mail: one file per message in the outbox folder, written
// whole (temporary name, then renamed) and readable only by its owner, since
// its link opens a session.
#include <filesystem>
#include <string>

namespace gateway::auth {

void write_mail(const std::filesystem::path& outbox, const std::string& to, const std::string& subject,
                const std::string& body);

}  // namespace gateway::auth
