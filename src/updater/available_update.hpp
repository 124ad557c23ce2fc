// An update that a check found: what the release manifest says about it for
// this platform. Kept in the PendingUpdate slot until it is installed.
#pragma once

#include <string>

namespace sarvelin::updater {

struct AvailableUpdate {
  std::string version;       // as the manifest writes it, without a leading "v"
  std::string download_url;  // HTTPS address of the gzip-compressed tar
  std::string signature;     // minisign signature of the archive
  std::string notes;
  std::string pub_date;
};

}  // namespace sarvelin::updater
