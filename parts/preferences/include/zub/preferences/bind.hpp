#pragma once

#include <zub/reactive/signal.hpp>

#include <string>
#include <string_view>

// Binders that tie a signal owned by someone else to a key of the preferences file: the stored
// text sets the signal now, and every later change of the signal is written back. The effect
// belongs to the current scope and ends with it. Nothing is ever removed and write failures are
// ignored.
namespace zub::preferences {

// A stored text sets the signal (also when equal); each later value is stored as it is.
void persist_string(std::string_view key, reactive::Signal<std::string> signal);

// Exactly "true" or "false" sets the signal, any other text is ignored; each later value is
// stored as "true" or "false".
void persist_bool(std::string_view key, reactive::Signal<bool> signal);

}
