#pragma once

// OpenSSL as the independent implementation the sign-in toolkit is compared with: big numbers,
// RSA and P-256 keys, signatures made and checked by OpenSSL.

#include <zub/auth/big_uint.hpp>

#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cstdlib>
#include <stdexcept>

namespace zub::auth::test {

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

inline void require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

inline Bn to_bn(const BigUint& value)
{
    Bytes bytes = value.to_bytes_be();
    return Bn(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
}

inline BigUint from_bn(const BIGNUM* bn)
{
    Bytes bytes(size_t(BN_num_bytes(bn)));
    BN_bn2bin(bn, bytes.data());
    return BigUint::from_bytes_be(bytes);
}

inline Bytes bn_param(EVP_PKEY* key, const char* name, size_t width = 0)
{
    BIGNUM* bn = nullptr;
    require(EVP_PKEY_get_bn_param(key, name, &bn) == 1, name);
    Bn owned(bn);
    return from_bn(bn).to_bytes_be(width);
}

inline Pkey rsa_key(unsigned bits)
{
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(bits)));
    require(key != nullptr, "RSA key generation");
    return key;
}

inline Pkey p256_key()
{
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    require(key != nullptr, "P-256 key generation");
    return key;
}

// The public P-256 key at (x, y), each 32 big-endian bytes.
inline Pkey p256_public(ByteView x, ByteView y)
{
    Bytes point { 0x04 };
    point.insert(point.end(), x.begin(), x.end());
    point.insert(point.end(), y.begin(), y.end());
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    bool ok
        = EVP_PKEY_fromdata_init(ctx) == 1 && EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    require(ok, "P-256 public key");
    return Pkey(key);
}

// A SHA-256 signature by OpenSSL: PKCS#1 v1.5 for RSA, DER for EC keys.
inline Bytes openssl_sign(EVP_PKEY* key, ByteView message)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t size = 0;
    require(EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1, "sign init");
    require(EVP_DigestSign(ctx, nullptr, &size, message.data(), message.size()) == 1, "sign size");
    Bytes out(size);
    require(EVP_DigestSign(ctx, out.data(), &size, message.data(), message.size()) == 1, "sign");
    out.resize(size);
    EVP_MD_CTX_free(ctx);
    return out;
}

inline bool openssl_verify(EVP_PKEY* key, ByteView message, ByteView signature)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// DER ECDSA-Sig-Value → (r, s).
inline std::pair<BigUint, BigUint> der_to_rs(ByteView der)
{
    const unsigned char* p = der.data();
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, long(der.size()));
    require(sig != nullptr, "DER signature");
    std::pair out { from_bn(ECDSA_SIG_get0_r(sig)), from_bn(ECDSA_SIG_get0_s(sig)) };
    ECDSA_SIG_free(sig);
    return out;
}

inline Bytes rs_to_der(const BigUint& r, const BigUint& s)
{
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, to_bn(r).release(), to_bn(s).release());
    unsigned char* der = nullptr;
    int size = i2d_ECDSA_SIG(sig, &der);
    Bytes out(der, der + size);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    return out;
}

}
