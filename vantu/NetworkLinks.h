#pragma once
// Moved down to the core so that the sub-bottom program shares it.
#include "core/acquisition/NetworkLinks.h"
