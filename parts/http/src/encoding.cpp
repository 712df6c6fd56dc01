#include <zub/http/encoding.hpp>
#include <zub/http/headers.hpp>

#include <openssl/evp.h>

namespace zub::http {

std::string base64_encode(std::string_view bytes)
{
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t word = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8
            | static_cast<uint8_t>(bytes[i + 2]);
        out.push_back(ALPHABET[word >> 18 & 63]);
        out.push_back(ALPHABET[word >> 12 & 63]);
        out.push_back(ALPHABET[word >> 6 & 63]);
        out.push_back(ALPHABET[word & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t word = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2)
            word |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out.push_back(ALPHABET[word >> 18 & 63]);
        out.push_back(ALPHABET[word >> 12 & 63]);
        out.push_back(rest == 2 ? ALPHABET[word >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string hex_lower(const unsigned char* bytes, size_t count)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out.push_back(DIGITS[bytes[i] >> 4]);
        out.push_back(DIGITS[bytes[i] & 15]);
    }
    return out;
}

std::string hex_lower(std::string_view bytes)
{
    return hex_lower(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<std::string> digest_hash(std::string_view algorithm, std::string_view text)
{
    const EVP_MD* md = nullptr;
    if (eq_ignore_ascii_case(algorithm, "MD5"))
        md = EVP_md5();
    else if (eq_ignore_ascii_case(algorithm, "SHA-256"))
        md = EVP_sha256();
    else
        return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr) != 1)
        return std::nullopt;
    return hex_lower(digest, length);
}

std::string basic_authorization(std::string_view user, std::string_view password)
{
    std::string pair;
    pair.reserve(user.size() + 1 + password.size());
    pair.append(user).push_back(':');
    pair.append(password);
    return "Basic " + base64_encode(pair);
}

}
