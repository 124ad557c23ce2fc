// Object names in storage: what may reach the database, and which folder is a school's.
#include <gtest/gtest.h>

#include "storage/object_path.hpp"

using namespace gateway::storage;

TEST(ObjectPath, NamesThatLeaveTheirFolderAreRefused) {
  const char* school = "0b6a7a46-8f25-4a3e-9a10-2f1d1c2b3a4d";
  const std::string base = std::string(school) + "/";
  for (const std::string& ok : {base + "logo.png", base + "a/b/c.png", std::string("x.png")}) EXPECT_TRUE(is_valid_object_name(ok)) << ok;
  for (const std::string& bad : {std::string(), base + "../x.png", base + "./x.png", base + "a//b.png", "/" + base + "x.png",
                                 base, base + "x\\y.png", base + "x\n.png", std::string(1100, 'a')})
    EXPECT_FALSE(is_valid_object_name(bad)) << bad;
  EXPECT_EQ(school_folder(base + "logo.png"), std::optional<std::string>(school));
  EXPECT_EQ(school_folder("logo.png"), std::nullopt);
  EXPECT_EQ(school_folder("not-a-uuid/logo.png"), std::nullopt);
  EXPECT_TRUE(is_valid_bucket_name("school-assets"));
  EXPECT_FALSE(is_valid_bucket_name("School Assets"));
  EXPECT_FALSE(is_valid_bucket_name("../x"));
}
