// A form that cannot be drawn or saved; its text is the command's error answer.
#pragma once

#include <hpdf.h>

#include <stdexcept>
#include <string>

namespace sarvelin::pdf {

class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The PDF writer's last error as a cause text; clears it.
std::string writer_cause(HPDF_Doc doc);

}  // namespace sarvelin::pdf
