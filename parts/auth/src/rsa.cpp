#include <zub/auth/big_uint.hpp>
#include <zub/auth/digest.hpp>
#include <zub/auth/rsa.hpp>

#include <bit>

namespace zub::auth {

namespace {

    // DER of DigestInfo { sha256, NULL } up to the digest itself.
    constexpr std::uint8_t SHA256_DIGEST_INFO[19] = {
        0x30,
        0x31,
        0x30,
        0x0d,
        0x06,
        0x09,
        0x60,
        0x86,
        0x48,
        0x01,
        0x65,
        0x03,
        0x04,
        0x02,
        0x01,
        0x05,
        0x00,
        0x04,
        0x20,
    };
    constexpr size_t TAIL = sizeof SHA256_DIGEST_INFO + 32;

    ByteView without_leading_zeros(ByteView bytes)
    {
        size_t skip = 0;
        while (skip < bytes.size() && bytes[skip] == 0)
            ++skip;
        return bytes.subspan(skip);
    }

    size_t bit_length(ByteView minimal)
    {
        return minimal.empty() ? 0 : minimal.size() * 8 - size_t(std::countl_zero(minimal[0]));
    }

}

bool rsa_key_acceptable(const RsaPublicKey& key)
{
    ByteView n = without_leading_zeros(key.n);
    ByteView e = without_leading_zeros(key.e);
    size_t n_bits = bit_length(n);
    if (n_bits < RSA_MIN_MODULUS_BITS || n_bits > RSA_MAX_MODULUS_BITS)
        return false;
    if (e.empty() || (e.back() & 1) == 0 || (e.size() == 1 && e[0] < 3))
        return false;
    if (n_bits > RSA_SMALL_MODULUS_BITS && bit_length(e) > RSA_MAX_LARGE_KEY_EXPONENT_BITS)
        return false;
    return BigUint::from_bytes_be(e) < BigUint::from_bytes_be(n);
}

namespace detail {

    bool emsa_pkcs1_sha256_matches(ByteView encoded, const Digest& digest)
    {
        const size_t k = encoded.size();
        if (k < TAIL + 3 + 8)
            return false;
        if (encoded[0] != 0x00 || encoded[1] != 0x01 || encoded[k - TAIL - 1] != 0x00)
            return false;
        for (size_t i = 2; i < k - TAIL - 1; ++i) {
            if (encoded[i] != 0xff)
                return false;
        }
        std::uint8_t difference = 0;
        for (size_t i = 0; i < sizeof SHA256_DIGEST_INFO; ++i)
            difference |= encoded[k - TAIL + i] ^ SHA256_DIGEST_INFO[i];
        for (size_t i = 0; i < 32; ++i)
            difference |= encoded[k - 32 + i] ^ digest[i];
        return difference == 0;
    }

}

bool rsa_pkcs1_verify(const RsaPublicKey& key, ByteView message, ByteView signature)
{
    if (!rsa_key_acceptable(key))
        return false;
    BigUint n = BigUint::from_bytes_be(key.n);
    BigUint e = BigUint::from_bytes_be(key.e);
    const size_t k = (n.bit_length() + 7) / 8;
    if (signature.size() != k || k < TAIL + 3 + 8)
        return false;
    BigUint s = BigUint::from_bytes_be(signature);
    if (s >= n)
        return false;
    auto m = BigUint::mod_pow(s, e, n);
    if (!m)
        return false;
    Bytes encoded = m->to_bytes_be(k);
    if (encoded.size() != k)
        return false;
    return detail::emsa_pkcs1_sha256_matches(encoded, sha256(message));
}

}
