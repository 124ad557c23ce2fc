// The street of an address as the documents print it after their own "Str." label.
#pragma once

#include <string>
#include <string_view>

namespace sarvelin {

// The street without a leading "Str." or "Strada" (any case, with the blanks
// after it): the student form's hint suggests typing one, and the documents
// print their own label before the street. Other text is kept as given.
std::string street_without_label(std::string_view street);

}  // namespace sarvelin
