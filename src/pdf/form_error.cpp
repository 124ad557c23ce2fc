/*
 * Formats libHaru's error and detail codes as text, reading both before the reset clears them.
 */
#include "pdf/form_error.hpp"

#include <cstdio>

namespace sarvelin::pdf {

std::string writer_cause(HPDF_Doc doc) {
  char text[64];
  std::snprintf(text, sizeof text, "PDF writer error 0x%04X (detail %u)", static_cast<unsigned>(HPDF_GetError(doc)),
                static_cast<unsigned>(HPDF_GetErrorDetail(doc)));
  HPDF_ResetError(doc);
  return text;
}

}  // namespace sarvelin::pdf
