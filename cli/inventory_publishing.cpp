// SPDX-License-Identifier: Apache-2.0
#include "cli/inventory_publishing.h"

#include <optional>

#include "cli/context.h"
#include "cli/printable_text.h"
#include "cli/publish_options.h"

namespace cli {

std::unique_ptr<publish::RoundPublisher> StartPublishing(Context& c,
                                                         const publish::Settings& settings,
                                                         int* exitCode) {
  // The status names the reader's version: from the identification made
  // before the command, or (with --address) from one now.
  std::optional<reader::ReaderIdentity> identity = c.identity;
  if (!identity) {
    const auto now = c.session->Identify();
    if (!now.ok()) {
      *exitCode = c.Fail("identify", now);
      return nullptr;
    }
    identity = now.value;
  }
  publish::Notes notes;
  notes.note = [&c](std::string_view text) { c.Note(text); };
  notes.problem = [&c](std::string_view text) {
    c.err() << "uhfctl: " << Printable(ShortenedRuns(text)) << "\n";
  };
  auto publisher = publish::StartRoundPublisher(
      settings, {c.line.global.port, c.session->Address() & 0xFFFF, identity->version},
      std::move(notes));
  if (!publisher) *exitCode = kExitUsage;
  return publisher;
}

}  // namespace cli
