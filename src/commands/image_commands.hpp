// cache_school_images: the school's five images downloaded from the backend's
// file storage into the school's folder under "image_cache", so documents can
// inline them without the network.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_env.hpp"
#include "bridge/command.hpp"

namespace sarvelin::commands {

// True for an absolute https address whose host ends with one of `endings`.
// An ending that starts with "." matches as written; one without a dot matches
// that host itself or its subdomains ("localhost", "a.localhost").
bool is_allowed_url(std::string_view url, const std::vector<std::string>& endings);

// Downloads `url` into `target` (through a temporary file and a rename, so the
// old file stays whole until a complete download replaces it). Redirects are
// followed only to allowed addresses. Throws std::runtime_error with a reason
// meant for the log only.
std::string fetch_and_cache(std::string_view url, const std::filesystem::path& target,
                            const std::vector<std::string>& endings);

// Command body; arguments `schoolId` and the five optional image addresses.
Json cache_school_images(const bridge::Args& args, const app::AppEnv& env);

}  // namespace sarvelin::commands
