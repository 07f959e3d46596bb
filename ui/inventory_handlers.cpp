// The "EPC(GEN2)  Multi" page: inventory list, "Clear" and "Poll".
#include "ui/main_window.h"

void TmainFrm::btnReadClick() {}

// Also the list reset run whenever the window is shown (FormShow).
void TmainFrm::ClearClick() {}

void TmainFrm::btnPollClick() {}

void TmainFrm::Timer1Timer() {}
