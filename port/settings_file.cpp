// SPDX-License-Identifier: Apache-2.0
#include "port/settings_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace port {

namespace {

// A settings file is judged by its path first and then read in chunks against the same byte limit,
// since it may grow or be replaced between the two steps; on POSIX the opened descriptor is
// checked again as well. A missing file counts as empty text, not as a failure. RecentNames
// touches no file and filters a list already in memory.
std::string TooLarge(std::size_t maxBytes) {
  return "larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

std::string SettingsFileRefusal(const std::string& path, std::size_t maxBytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(fs::u8path(path), ec);  // links followed
  // Tested before ec, because a missing file can set ec too and would then be refused instead of
  // read as empty.
  if (status.type() == fs::file_type::not_found) return {};
  if (ec) return ec.message();
  switch (status.type()) {
    case fs::file_type::regular: break;
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::directory: return "a directory";
    case fs::file_type::character:
    case fs::file_type::block: return "a device";
    default: return "not a regular file";
  }
  const std::uintmax_t size = fs::file_size(fs::u8path(path), ec);
  if (ec) return ec.message();
  if (size > maxBytes) return TooLarge(maxBytes);
  return {};
}

std::optional<std::string> ReadSettingsFile(const std::string& path, std::string* why,
                                            std::size_t maxBytes) {
  if (std::string refusal = SettingsFileRefusal(path, maxBytes); !refusal.empty()) {
    *why = std::move(refusal);
    return std::nullopt;
  }
  std::string text;
#ifndef _WIN32
  // O_NONBLOCK keeps a FIFO from holding the open until a writer comes; O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return text;
    *why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  // Asked of the descriptor, so the file judged is the one read, whatever the path names by now.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "not a regular file";
    return std::nullopt;
  }
  char buffer[8192];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > maxBytes) break;  // grown since the look
  }
  ::close(fd);
#else
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) return text;
  char buffer[8192];
  // The last short chunk makes read fail yet leaves gcount above 0: 10000 bytes come as 8192, then
  // 1808.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (text.size() > maxBytes) break;
  }
#endif
  if (text.size() > maxBytes) {
    *why = TooLarge(maxBytes);
    return std::nullopt;
  }
  return text;
}

std::vector<std::string> RecentNames(const std::string& list, std::size_t most,
                                     const std::function<bool(const std::string&)>& accept) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  std::istringstream words(list);
  for (std::string name; names.size() < most && words >> name;) {
    if (seen.count(name) || !accept(name)) continue;
    // Copied before the move below, which leaves name unspecified. A refused word is not
    // remembered, so accept sees it again when it repeats.
    seen.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace port
