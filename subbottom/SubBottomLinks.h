#pragma once
// The sub-bottom program's hubs and sonar links: Vantu's link manager with
// this program's parameters (protocol version 11, "TimeSyncEnable", no
// quality-control Filter) and its own link handler.

#include "core/acquisition/NetworkLinks.h"

namespace subbottom {

vantu::NetworkLinks::Variant SubBottomLinkVariant();
vantu::NetworkLinks& Links();
// The command link's connection counter (odd while connected); 0 while the
// links are missing.
int CommandLinkCounter(vantu::NetworkLinks& links);

} // namespace subbottom
