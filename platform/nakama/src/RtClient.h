#pragma once
#include "nakama/NRtClientInterface.h"

namespace Nakama {

// A realtime client with its own io_context; `p.port` is the port it connects to.
NRtClientPtr makeRtClient(const NClientParameters& p);

}  // namespace Nakama
