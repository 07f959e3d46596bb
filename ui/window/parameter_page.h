// SPDX-License-Identifier: Apache-2.0
#pragma once
#include "ui/form_rules/parameter_controls.h"

class TmainFrm;

namespace ui::window {

// The "System setup" controls as plain values and back; form_rules/
// encodes and decodes the parameter block from these values. A list index of -1
// means no selected item.
form_rules::ParameterControls ParameterControlsOf(const TmainFrm& window);
void ShowParameterControls(TmainFrm& window, const form_rules::ParameterControls& values);

}  // namespace ui::window
