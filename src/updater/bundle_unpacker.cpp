/*
 * Reads a gzip-compressed tar held in memory and writes its entries below a staging folder, one at
 * a time and in archive order. Names and hard link targets pass through confined(), symbolic link
 * targets through symlink_stays_inside(); after that the name gets the staging path in front and
 * the entry goes to libarchive's disk writer. A refused entry or a failed write ends the run with
 * UnpackError. Entries before it are on disk by then, so the staging folder is complete only when
 * unpack_bundle returns normally.
 */
#include "updater/bundle_unpacker.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>

namespace sarvelin::updater {
namespace {

namespace fs = std::filesystem;

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;

// A relative path with no "..", made lexically normal ("." for the root
// itself); empty when refused.
fs::path confined(std::string_view entry_path) {
  if (entry_path.empty()) return {};
  fs::path p(entry_path);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return {};
  // The search for ".." runs on the path as stored, because normalising comes after it and would
  // hide the dots: "a/../b" would turn into "b". Such a name is refused although it would end up
  // inside.
  for (const auto& part : p)
    if (part == "..") return {};
  fs::path normal = p.lexically_normal();
  if (normal.empty()) return {};
  return normal;
}

// Where a symbolic link stored at `link` (relative to the staging root) leads,
// or empty when it leads outside the staging root.
bool symlink_stays_inside(const fs::path& link, std::string_view target) {
  if (target.empty()) return false;
  fs::path t(target);
  if (t.is_absolute() || t.has_root_name() || t.has_root_directory()) return false;
  // A relative target is read from the link's own folder, so the walk starts there; it goes by
  // names alone and never looks at the disk. For the link "lib/a.so", the target "../b.so" steps
  // from "lib" to the root and passes, while "../../b.so" meets its second ".." with `resolved`
  // already empty and is refused.
  fs::path resolved = link.parent_path();
  for (const auto& part : t) {
    if (part == "..") {
      if (resolved.empty()) return false;
      resolved = resolved.parent_path();
    } else if (part != "." && !part.empty()) {
      resolved /= part;
    }
  }
  return true;
}

std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

}  // namespace

void unpack_bundle(std::string_view bytes, const fs::path& staging) {
  ReadArchive reader(archive_read_new(), archive_read_free);
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    throw UnpackError("the update archive cannot be read: " + archive_error(reader.get()));

  WriteArchive writer(archive_write_disk_new(), archive_write_free);
  // The name checks do not look at the disk, so SECURE_SYMLINKS has the writer itself refuse a
  // path that runs through a symbolic link. With NO_OVERWRITE an entry does not replace a file
  // that is already there.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_NO_OVERWRITE);

  int entries = 0;
  archive_entry* entry = nullptr;
  while (true) {
    int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // ARCHIVE_WARN means the entry can still be used despite a minor problem, so it goes on to the
    // checks below.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
      throw UnpackError("the update archive is damaged: " + archive_error(reader.get()));

    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name != nullptr ? raw_name : "";
    const fs::path relative = confined(name);
    if (relative.empty()) throw UnpackError("the update archive holds an unsafe path: " + name);

    const auto type = archive_entry_filetype(entry);
    if (relative == "." || relative == "./") {
      // "./" as `tar -C folder .` writes it: the staging folder itself.
      if (type != AE_IFDIR) throw UnpackError("the update archive holds an unsafe path: " + name);
      // Leaving the loop body here also skips the count, so an archive that holds nothing but its
      // root folder is reported as empty.
      archive_read_data_skip(reader.get());
      continue;
    }
    const char* hardlink = archive_entry_hardlink(entry);
    if (hardlink != nullptr) {
      fs::path target = confined(hardlink);
      if (target.empty() || target == ".") throw UnpackError("the update archive holds a link that leads outside: " + name);
      // A hard link names its target from the archive root, not from the link's folder, so it
      // needs the same staging prefix as the entry's name. Without it the target would be looked
      // up from the working directory.
      archive_entry_set_hardlink(entry, (staging / target).c_str());
    } else if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (target == nullptr || !symlink_stays_inside(relative, target))
        throw UnpackError("the update archive holds a link that leads outside: " + name);
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      throw UnpackError("the update archive holds an entry that is neither file, folder nor link: " + name);
    }

    archive_entry_set_pathname(entry, (staging / relative).c_str());
    // Ownership stays with the user who installs.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
      throw UnpackError("cannot unpack " + name + ": " + archive_error(writer.get()));
    if (archive_entry_size(entry) > 0 && type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
          throw UnpackError("cannot unpack " + name + ": " + archive_error(writer.get()));
      }
      // ARCHIVE_EOF here is the end of this entry's data, not of the archive. Another result means
      // the data broke off or could not be decoded.
      if (r != ARCHIVE_EOF) throw UnpackError("the update archive is damaged: " + archive_error(reader.get()));
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      throw UnpackError("cannot unpack " + name + ": " + archive_error(writer.get()));
    ++entries;
  }
  // libarchive applies some folder times and permissions only on closing, after the files inside
  // are written, so an error can first show here. Left to the deleter of `writer`, the close would
  // lose its result.
  if (archive_write_close(writer.get()) != ARCHIVE_OK)
    throw UnpackError("cannot unpack the update archive: " + archive_error(writer.get()));
  if (entries == 0) throw UnpackError("the update archive is empty");
}

}  // namespace sarvelin::updater
