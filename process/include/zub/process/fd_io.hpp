#pragma once

#include <string_view>

namespace zub::process {

// Writes all of `bytes` to `fd`, going on after short writes and interrupted calls. Answers false
// when a write fails or writes nothing; part of the bytes may have been written by then.
bool write_all(int fd, std::string_view bytes);

}
