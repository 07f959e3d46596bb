#include "port/com_names.h"

#include <cstdlib>
#include <sys/stat.h>


std::string ComLinkFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = "/tmp";
  }
  return base + "/uhfdesk/ports";
}

std::string ResolveComPath(int n) {
  const std::string link = ComLinkFolder() + "/com" + std::to_string(n);
  struct stat st {};
  // lstat: the link itself counts even when its target is missing, so a
  // dangling mapping fails to open instead of silently using /dev/ttyS*.
  if (::lstat(link.c_str(), &st) == 0) return link;
  return "/dev/ttyS" + std::to_string(n - 1);
}

std::string port::ComDeviceName(int n) { return ResolveComPath(n); }
