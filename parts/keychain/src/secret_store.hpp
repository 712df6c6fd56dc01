#pragma once

#include <vector>

#include "secret_library.hpp"

// The keychain's items in the Secret Service's default collection: one item per (service, key),
// its password the Base64 form of the value.
namespace zub::keychain::detail {

Result<void, KeychainError> store_item(std::string_view key, const SecretBytes& value, Protection protection);
Result<SecretBytes, KeychainError> lookup_item(const SecretLibrary& library, std::string_view key);
Result<void, KeychainError> clear_item(std::string_view key);
Result<std::vector<KeychainEntry>, KeychainError> search_items();
SupportLevel probe_service();

}
