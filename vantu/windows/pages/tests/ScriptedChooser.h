#pragma once
// The scripted file chooser lives beside the page framework.
#include "core/windows/pages/tests/ScriptedChooser.h"
