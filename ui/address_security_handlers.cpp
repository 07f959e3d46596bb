// The "Device Address" and "Card Security" pages.
#include "ui/main_window.h"

void TmainFrm::btnSetAddressClick() {}

void TmainFrm::btnSecurityClick() {}
