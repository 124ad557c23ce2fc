// Putting the school's images and the data map into a template.
#pragma once

#include <optional>
#include <string>

#include "documents/data_map.hpp"

namespace sarvelin::documents {

// The five school images as base64 text of their bytes; nullopt when absent.
struct SchoolImages {
  std::optional<std::string> logo;
  std::optional<std::string> director_signature;
  std::optional<std::string> manager_signature;
  std::optional<std::string> secretary_signature;
  std::optional<std::string> stamp;
};

// Every "{{school.logo_img}}" and the like becomes an inline PNG, or the blank
// signature or stamp line when that image is absent (nothing for the logo).
std::string replace_image_placeholders(const std::string& html, const SchoolImages& images);

// Every "{{key}}" and "{key}" of a map key becomes the value, HTML-escaped
// (the two markup keys go in as built). Unknown keys stay as written. The
// document is scanned once, so text inside an inserted value is never taken
// for a placeholder itself.
std::string replace_placeholders(const std::string& html, const DataMap& map);

}  // namespace sarvelin::documents
