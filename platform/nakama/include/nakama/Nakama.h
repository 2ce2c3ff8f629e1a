#pragma once
// Client library for a Nakama 3.x game server: REST calls and the realtime socket.
#include "nakama/NClientInterface.h"
#include "nakama/NRtClientInterface.h"
#include "nakama/NRtClientListenerInterface.h"
#include "nakama/NRtDefaultClientListener.h"
#include "nakama/NSessionInterface.h"
#include "nakama/NTypes.h"

namespace Nakama {

// Called once at start-up. On Android it receives the Java VM; the desktop build only keeps it.
void init(void* javaVm);
void* getJavaVm();

NClientPtr createDefaultClient(const NClientParameters& parameters);

}  // namespace Nakama
