#pragma once
#include "reader/parameters.h"

class TmainFrm;

// The "System setup" controls as plain values and back; reader/ encodes
// and decodes the parameter block from these values. A list index of -1
// means no selected item.
ParameterControls ParameterControlsOf(const TmainFrm& window);
void ShowParameterControls(TmainFrm& window, const ParameterControls& values);
