// SPDX-License-Identifier: Apache-2.0
#pragma once
// uhfctl inventory --rounds N+1 --interval 0, in-process, its lines thrown
// away and each round's flush stamped with now(): the stamps, or nothing
// when uhfctl failed (said on stderr). Consecutive stamps bound one round.
#include <cstdio>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/run.h"

namespace bench {

template <class Now>
auto UhfctlFlushes(const std::string& path, int rounds, Now now)
    -> std::optional<std::vector<decltype(now())>> {
  class FlushClock : public std::streambuf {
   public:
    explicit FlushClock(Now& stamp) : stamp_(stamp) {}
    std::vector<decltype(now())> flushes;

   protected:
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int sync() override {
      flushes.push_back(stamp_());
      return 0;
    }

   private:
    Now& stamp_;
  } clock(now);
  std::ostream output(&clock);
  std::istringstream in;
  std::ostringstream err;
  cli::Environment env;
  env.in = &in;
  env.out = &output;
  env.err = &err;
  const int rc = cli::Run({"--port", path, "--address", "1", "inventory", "--rounds",
                           std::to_string(rounds + 1), "--interval", "0"},
                          env);
  if (rc != 0) {
    std::fprintf(stderr, "uhfctl failed (%d): %s", rc, err.str().c_str());
    return std::nullopt;
  }
  return clock.flushes;
}

}  // namespace bench
