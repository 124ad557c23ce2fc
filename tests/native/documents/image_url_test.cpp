// Which image addresses the cache may fetch: https only, host endings matched
// on the host name itself, never on the rest of the address.
#include <gtest/gtest.h>

#include "commands/image_commands.hpp"

using sarvelin::commands::is_allowed_url;

// The refused hosted rows put the allowed name ahead of the real host, in the query, in the path
// and in the user part before the @, so a plain text search of the address would wrongly accept
// them.
TEST(ImageUrl, AcceptsOnlyHttpsAddressesOfAllowedHosts) {
  const std::vector<std::string> hosted = {".supabase.co"};
  // An ending without a leading dot must be the whole host or follow a dot: localhost and
  // cdn.localhost pass, evillocalhost does not. The port plays no part in the match.
  const std::vector<std::string> local = {"localhost"};
  // The rows point at the two lists above, which must outlive the table.
  const std::vector<std::tuple<std::string, const std::vector<std::string>*, bool>> cases = {
      {"https://abc.supabase.co/storage/v1/object/public/school-assets/s/logo.png", &hosted, true},
      {"HTTPS://ABC.SUPABASE.CO/x.png", &hosted, true},
      {"http://abc.supabase.co/x.png", &hosted, false},
      {"https://supabase.co.evil.com/x.png", &hosted, false},
      {"https://evil.com/x.png?h=abc.supabase.co", &hosted, false},
      {"https://evil.com/abc.supabase.co", &hosted, false},
      {"https://abc.supabase.co@evil.com/x.png", &hosted, false},
      {"abc.supabase.co/x.png", &hosted, false},
      {"not an address", &hosted, false},
      {"", &hosted, false},
      {"https://localhost:54321/x.png", &local, true},
      {"https://cdn.localhost/x.png", &local, true},
      {"https://evillocalhost/x.png", &local, false},
      {"https://127.0.0.1/x.png", &local, false},
      {"ftp://localhost/x.png", &local, false},
  };
  for (const auto& [url, endings, allowed] : cases) EXPECT_EQ(is_allowed_url(url, *endings), allowed) << url;
}
