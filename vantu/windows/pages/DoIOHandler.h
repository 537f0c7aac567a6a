#pragma once
// The page framework lives with the core windows, shared by both programs.
#include "core/windows/pages/DoIOHandler.h"
