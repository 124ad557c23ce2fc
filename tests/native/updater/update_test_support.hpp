// Shared pieces of the updater tests: scratch folders, real minisign keys and
// signatures, gzip tar archives written entry by entry, and a local HTTPS feed.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.hpp"

namespace update_test {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string. requests() relies on this while no log
// exists yet.
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates missing parent folders and replaces earlier content. The temporary stream closes before
// the function returns, so another process such as minisign or the feed can read the whole text at
// once.
inline void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    // mkdtemp writes the unique name over the X characters, so it needs a buffer it may change.
    std::string pattern = (fs::temp_directory_path() / "sarvelin-update-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A non-zero exit is recorded as a test failure but does not stop the caller, which still receives
// the standard output.
inline std::string run_ok(const std::vector<std::string>& argv) {
  auto r = sarvelin::platform::run_process(argv, std::chrono::seconds(60));
  if (r.exit_code != 0) {
    ADD_FAILURE() << argv[0] << " failed: " << r.stderr_text;
  }
  return r.stdout_text;
}

// Turns each three bytes into four characters of six bits and pads the rest. The single byte "M"
// is 77: its upper six bits give 19, T, and its lower two, shifted up, give 16, Q, so the result
// is "TQ==".
inline std::string base64(const std::string& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as an addition because size() - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts keep bytes above 127 from being sign-extended, which would put the table index out
    // of range.
    unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += {table[n >> 18], table[(n >> 12) & 63], table[(n >> 6) & 63], table[n & 63]};
  }
  if (i + 1 == bytes.size()) {
    unsigned n = (unsigned char)bytes[i] << 16;
    out += {table[n >> 18], table[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {table[n >> 18], table[(n >> 12) & 63], table[(n >> 6) & 63], '='};
  }
  return out;
}

// A key pair made by Debian's minisign, without a password.
struct SigningKey {
  fs::path public_file;
  fs::path secret_file;
  std::string setting() const { return base64(read_file(public_file)); }  // as the build setting holds it

  static SigningKey make(const fs::path& dir, const std::string& name) {
    // Filled by position, so public_file must stay the first field.
    SigningKey k{dir / (name + ".pub"), dir / (name + ".key")};
    // -f lets minisign overwrite key files that already exist under this name.
    run_ok({"minisign", "-G", "-W", "-f", "-p", k.public_file.string(), "-s", k.secret_file.string()});
    return k;
  }

  // The .minisig text for `file`; prehashed unless `legacy`.
  std::string sign(const fs::path& file, bool legacy = false) const {
    // The signature is written next to the signed file, for example bundle.tar.gz.minisig, and
    // replaced when the same file is signed again. The fixed comment after -t is the text the
    // signature tests look for.
    const fs::path sig = file.string() + ".minisig";
    std::vector<std::string> argv = {"minisign", "-S", "-s", secret_file.string(), "-m", file.string(), "-x",
                                     sig.string(), "-t", "sarvelin test release"};
    if (legacy) argv.push_back("-l");
    run_ok(argv);
    return read_file(sig);
  }
};

struct ArchiveEntry {
  std::string path;
  // Dir and Fifo entries make no use of content.
  enum Kind { File, Dir, Symlink, Hardlink, Fifo } kind = File;
  std::string content = {};  // file content, or the link target
};

// A gzip-compressed tar written entry by entry, so that tests can also make
// archives no well-behaved tool would.
inline std::string make_archive(const std::vector<ArchiveEntry>& entries) {
  // The archive has to fit into this one mebibyte, since libarchive writes into the fixed buffer
  // and does not enlarge it.
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    switch (e.kind) {
      case ArchiveEntry::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0755);
        // The tar header comes before the data and states its length, so the size must be set
        // before the header is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case ArchiveEntry::Dir:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
      case ArchiveEntry::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
      case ArchiveEntry::Hardlink:
        // A hard link is a regular entry with a link target and no data of its own; the target
        // names another path in the archive.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        break;
      case ArchiveEntry::Fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        archive_entry_set_perm(entry, 0644);
        break;
    }
    archive_write_header(a, entry);
    if (e.kind == ArchiveEntry::File) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  // Closing flushes the compressed remainder and the end of the archive, so `used` is final only
  // after this call.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// The release feed of update_feed.py over HTTPS on 127.0.0.1, with a CA and a
// certificate for this run made by openssl.
class Feed {
 public:
  // Makes a CA and a server certificate, starts the Python server as a child process and reads the
  // port it chose from its output. When the constructor returns, the address is known and url()
  // can be used.
  explicit Feed(const fs::path& dir) : root_(dir / "feed") {
    fs::create_directories(root_);
    const auto ca_key = dir / "ca.key", key = dir / "feed.key", csr = dir / "feed.csr", cert = dir / "feed.crt";
    const auto ext = dir / "feed.ext";
    ca_file_ = dir / "ca.crt";
    run_ok({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
            "-subj", "/CN=Sarvelin test feed CA", "-keyout", ca_key.string(), "-out", ca_file_.string()});
    run_ok({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj",
            "/CN=127.0.0.1", "-keyout", key.string(), "-out", csr.string()});
    // Clients check an IP address against the subjectAltName entries, so the common name alone
    // would not be enough for 127.0.0.1.
    write_file(ext, "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    run_ok({"openssl", "x509", "-req", "-in", csr.string(), "-CA", ca_file_.string(), "-CAkey", ca_key.string(),
            "-CAcreateserial", "-days", "2", "-extfile", ext.string(), "-out", cert.string()});

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // The server's standard output becomes the pipe, through which its first line, the port,
      // reaches the parent.
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      const std::string script = std::string(SARVELIN_SOURCE_DIR) + "/tests/native/updater/update_feed.py";
      execlp("python3", "python3", script.c_str(), root_.c_str(), cert.c_str(), key.c_str(), nullptr);
      // Reached only if python3 could not be started. _exit skips the exit handlers and buffers
      // copied from the test process.
      _exit(127);
    }
    // The parent has to drop its own write end, or the read below would never see the end of the
    // pipe when the child exits early.
    close(out[1]);
    std::string port;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') port += c;
    close(out[0]);
    // No digits before the end of the pipe or the first newline means that the server gave up
    // before listening.
    if (port.empty()) throw std::runtime_error("the test feed did not start");
    base_ = "https://127.0.0.1:" + port;
  }
  ~Feed() {
    kill(pid_, SIGTERM);
    // Collects the child, so that no zombie remains and the server is gone before its folder is
    // removed.
    waitpid(pid_, nullptr, 0);
  }
  // A copy would own the same process and stop it a second time.
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  const fs::path& root() const { return root_; }
  const fs::path& ca_file() const { return ca_file_; }
  std::string url(const std::string& path) const { return base_ + "/" + path; }
  // Reads the log afresh on each call, one requested path per line, so a test can poll it while
  // the server is running.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file(root_ / "requests.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  fs::path root_;
  fs::path ca_file_;
  std::string base_;
  pid_t pid_ = -1;
};

}  // namespace update_test
