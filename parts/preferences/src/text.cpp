#include <zub/preferences/file.hpp>
#include <zub/preferences/text.hpp>

namespace zub::preferences {

std::optional<std::string> get_string(std::string_view key) { return PreferenceFile::get(key); }

bool set_string(std::string_view key, std::string_view text) { return PreferenceFile::set(key, text); }

bool remove_string(std::string_view key) { return PreferenceFile::remove(key); }

}
