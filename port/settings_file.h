// SPDX-License-Identifier: Apache-2.0
#pragma once
// The tools' settings files in the user's configuration folder (window.ini
// above all), read with a guard: the window and uhfctl both read them at
// start, and a FIFO, a device or a file of gigabytes put there must not
// hold either up or fill its memory.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace port {

// Far more than a settings file written by these tools ever holds.
inline constexpr std::size_t kSettingsFileMax = 1024 * 1024;

// Why the file at path must not be read as a settings file ("a FIFO", "a
// device", "larger than 1048576 bytes"...), from its status, never an open;
// empty when it may be read, or when there is none.
std::string SettingsFileRefusal(const std::string& path, std::size_t maxBytes = kSettingsFileMax);

// The file's text: empty when there is none; null with *why when it is
// refused (as above) or cannot be read. The open does not block (a FIFO
// put in place after a look is refused all the same) and never reads
// more than maxBytes.
std::optional<std::string> ReadSettingsFile(const std::string& path, std::string* why,
                                            std::size_t maxBytes = kSettingsFileMax);

// The words of a blank-separated list that `accept` takes, each once, in
// order, at most `most` of them; in time linear in the list.
std::vector<std::string> RecentNames(const std::string& list, std::size_t most,
                                     const std::function<bool(const std::string&)>& accept);

}  // namespace port
