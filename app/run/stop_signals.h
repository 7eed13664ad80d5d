#pragma once

#include "engine/core/service.h"

namespace viza {

class Engine;

// SIGTERM and SIGINT end a headless run the way the game's own quit does: the run stops after
// the frame it is in, and the engine shuts down as usual, with its last save. Installed by
// `StopOnSignal::attach`; the handler only records the signal, the frame start reads it.
class StopOnSignal : public Service {
public:
    explicit StopOnSignal(Engine& engine) : engine_(engine) {}

    // Installs the handlers (once per process) and adds the service to `engine`.
    static void attach(Engine& engine);
    // The signal that asked the run to stop, 0 while none has.
    static int received();

    void frame_start() override;

private:
    Engine& engine_;
};

}  // namespace viza
