#pragma once

#include <zub/reactive/once_job.hpp>

namespace zub::reactive {

// A one-shot job handed to the UI thread: whoever owns it either runs it once or destroys it unrun.
using MainJob = zub::OnceJob;

}
