// The "EPC(GEN 2) Single" page: one tag's EPC, memory read and write.
#include "ui/main_window.h"

void TmainFrm::Identify6CClick() {}

void TmainFrm::Read6CClick() {}

void TmainFrm::Write6CClick() {}
