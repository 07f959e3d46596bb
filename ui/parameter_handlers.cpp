// The reader parameter block on the "System setup" page: its lists, the
// factory defaults, and "Check reader", "Save" and "Default".
#include "ui/main_window.h"

void TmainFrm::FillLists() {}

void TmainFrm::LoadDefaults() {}

void TmainFrm::ReadParaClick() {}

void TmainFrm::WriteParaClick() {}

void TmainFrm::DefaultParaClick() {}
