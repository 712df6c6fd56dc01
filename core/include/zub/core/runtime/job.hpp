#pragma once

#include <zub/reactive/once_job.hpp>

namespace zub::core {

// A boxed one-shot job (the runtime's OnceJob): moved in, run once, released.
using Job = zub::OnceJob;

}
