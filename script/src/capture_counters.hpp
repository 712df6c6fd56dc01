#pragma once

namespace zub::script::steps {

// Forgets the process's consecutive capture failures, its first successful capture and its
// declaration that captures are unsupported, as at start-up (for tests).
void reset_capture_counters();

}
