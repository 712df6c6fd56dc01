#include <zub/keychain/keychain.hpp>

#include <gtest/gtest.h>
#include <zub/testing/support.hpp>

#include "secret_library.hpp"

namespace zub::keychain {
namespace {

    using Kind = KeychainError::Kind;

    TEST(KeychainKeys, LengthAndControlCharacters)
    {
        struct Case {
            const char* name;
            std::string key;
            bool accepted;
        };
        std::string three_byte;
        for (int i = 0; i < 43; ++i)
            three_byte += "€";
        const Case cases[] = {
            { "128 ASCII letters", std::string(128, 'k'), true },
            { "129 ASCII letters", std::string(129, 'k'), false },
            { "empty", "", false },
            { "43 three-byte characters (129 bytes)", three_byte, false },
            { "42 three-byte characters", three_byte.substr(3), true },
            { "tab", "a\tb", false },
            { "newline", "a\n", false },
            { "NUL", std::string("a\0b", 3), false },
            { "U+007F", "a\x7F", false },
            { "U+0085", "a\xC2\x85", false },
            { "U+009F", "\xC2\x9F", false },
            { "U+00A0", "a\xC2\xA0", true },
            { "spaces and dots", "zub.vitrello.push registration", true },
            { "é", "clé", true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto checked = validate_key(c.key);
            EXPECT_EQ(checked.is_ok(), c.accepted);
            if (!c.accepted) {
                EXPECT_EQ(checked.error().text(), "the key is empty, too long or has control characters");
                // Every operation checks the key before anything else.
                EXPECT_EQ(Keychain::get(c.key).error().kind(), Kind::InvalidKey);
                EXPECT_EQ(Keychain::remove(c.key).error().kind(), Kind::InvalidKey);
                EXPECT_EQ(Keychain::set(c.key, SecretBytes(std::string(70000, 'x')), Protection::UserPresence)
                              .error()
                              .kind(),
                    Kind::InvalidKey);
            }
        }
    }

    TEST(KeychainValues, TooLargeIsCheckedBeforeTheProtection)
    {
        auto refused = Keychain::set(
            "k", SecretBytes(std::string(MAX_VALUE_BYTES + 1, 'v')), Protection::UserPresence);
        EXPECT_EQ(refused.error().kind(), Kind::TooLarge);
        EXPECT_EQ(refused.error().text(), "the secret is larger than 65536 bytes");
        // Within the limit, the protection is refused next.
        EXPECT_EQ(Keychain::set("k", SecretBytes(std::string(MAX_VALUE_BYTES, 'v')), Protection::UserPresence)
                      .error(),
            KeychainError(Kind::Unsupported));
    }

    TEST(KeychainErrors, DisplayTextsAndProtectionNames)
    {
        const std::pair<KeychainError, const char*> texts[] = {
            { Kind::InvalidKey, "the key is empty, too long or has control characters" },
            { Kind::EmptyReason, "the reason text is empty" },
            { Kind::TooLarge, "the secret is larger than 65536 bytes" },
            { Kind::NotFound, "no item with this key" },
            { Kind::NeedsPresence, "the item needs the person present; read it with get_async" },
            { Kind::Dismissed, "the verification was dismissed" },
            { Kind::VerificationFailed, "the verification did not pass" },
            { Kind::Lockout, "biometrics are locked after too many attempts" },
            { Kind::NoPasscode, "the device has no passcode, PIN or password" },
            { Kind::Unreadable, "the item exists but cannot be read" },
            { Kind::Locked, "the store is locked" },
            { Kind::Unreachable, "the store is not reachable" },
            { Kind::Unsupported, "not supported on this platform" },
            { KeychainError::platform("boom"), "platform error: boom" },
        };
        for (const auto& [error, text] : texts)
            EXPECT_EQ(error.text(), text);
        EXPECT_EQ(name(Protection::WhenUnlocked), "WhenUnlocked");
        EXPECT_EQ(name(Protection::AfterFirstUnlock), "AfterFirstUnlock");
        EXPECT_EQ(name(Protection::UserPresence), "UserPresence");
    }

    TEST(SecretBytes, TextViewOfTheValue)
    {
        EXPECT_EQ(SecretBytes("").as_str(), std::optional<std::string_view>(""));
        EXPECT_EQ(SecretBytes("clé").as_str(), std::optional<std::string_view>("clé"));
        EXPECT_EQ(SecretBytes("\xff\xfe").as_str(), std::nullopt);
        EXPECT_EQ(SecretBytes(std::string("a\0b", 3)).bytes(), std::string_view("a\0b", 3));
    }

    // An allocator that, when a block comes back, records whether every byte of it was zero.
    struct ReleaseLog {
        size_t blocks { 0 };
        size_t dirty { 0 };
        size_t bytes { 0 };
    };
    ReleaseLog release_log;

    template <class T> struct CheckingAllocator {
        using value_type = T;
        CheckingAllocator() = default;
        template <class U> CheckingAllocator(const CheckingAllocator<U>&) { }
        T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
        void deallocate(T* p, size_t n)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*>(p);
            ++release_log.blocks;
            release_log.bytes += n * sizeof(T);
            for (size_t i = 0; i < n * sizeof(T); ++i) {
                if (bytes[i] != 0) {
                    ++release_log.dirty;
                    break;
                }
            }
            std::allocator<T>().deallocate(p, n);
        }
        bool operator==(const CheckingAllocator&) const = default;
    };

    TEST(SecretBytes, ReleasedMemoryHoldsOnlyZeros)
    {
        release_log = {};
        {
            BasicSecretBytes<CheckingAllocator<uint8_t>> value("correct horse battery staple");
            EXPECT_EQ(value.bytes(), "correct horse battery staple");
            // Moved into another holder and out of a result, as the reads hand values on.
            BasicSecretBytes<CheckingAllocator<uint8_t>> moved(std::move(value));
            Result<BasicSecretBytes<CheckingAllocator<uint8_t>>, KeychainError> held(std::move(moved));
            BasicSecretBytes<CheckingAllocator<uint8_t>> replaced("another secret");
            replaced = std::move(held.value());
        }
        EXPECT_EQ(release_log.blocks, 2u);
        EXPECT_GE(release_log.bytes, std::string_view("correct horse battery staple").size());
        EXPECT_EQ(release_log.dirty, 0u);

        // The check itself sees a block that was not wiped.
        release_log = {};
        {
            std::vector<uint8_t, CheckingAllocator<uint8_t>> plain { 1, 2, 3 };
        }
        EXPECT_EQ(release_log.dirty, 1u);
    }

    TEST(KeychainBase64, EncodingAndStrictDecoding)
    {
        struct Case {
            std::string bytes;
            const char* text;
        };
        const Case round_trips[] = {
            { "", "" },
            { "M", "TQ==" },
            { "Ma", "TWE=" },
            { "Man", "TWFu" },
            { std::string("\0\0\0", 3), "AAAA" },
            { std::string("\xfb\xff\xbf", 3), "+/+/" },
            { "hello", "aGVsbG8=" },
            { std::string("\0\x01\x02\xff", 4), "AAEC/w==" },
        };
        for (const Case& c : round_trips) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(detail::base64_encode(c.bytes), c.text);
            EXPECT_EQ(detail::base64_decode(c.text), c.bytes);
        }
        const char* refused[]
            = { "TQ=", "TWFuT", "T===", "TQ==TWFu", "TW=u", "TWF-", "TWF_", "TW u", "====" };
        for (const char* text : refused) {
            SCOPED_TRACE(text);
            EXPECT_EQ(detail::base64_decode(text), std::nullopt);
        }
        // Bits of the last character that fill no byte are not examined.
        EXPECT_EQ(detail::base64_decode("TR=="), "M");
        // Every length of a longer value, against Python's encoder.
        std::string all;
        for (int i = 0; i < 256; ++i)
            all += char(i);
        const char* python = "python3 -c \"import base64,sys; "
                             "sys.stdout.write(base64.b64encode(bytes(range(256))).decode())\"";
        zub::testing::CommandResult encoded = zub::testing::run_command(python);
        ASSERT_EQ(encoded.status, 0);
        EXPECT_EQ(detail::base64_encode(all), encoded.output);
        for (size_t length = 0; length <= all.size(); length += 7)
            EXPECT_EQ(
                detail::base64_decode(detail::base64_encode(all.substr(0, length))), all.substr(0, length));
    }

    TEST(KeychainServiceName, TheApplicationIdAsSetElseTheBuiltInOne)
    {
        {
            zub::testing::ScopedEnv id("ZUB_APP_ID", "My App/with:odd chars ");
            EXPECT_EQ(detail::keychain_service_name(), "My App/with:odd chars ");
        }
        {
            zub::testing::ScopedEnv id("ZUB_APP_ID", "");
            EXPECT_EQ(detail::keychain_service_name(), "org.example.vitrello");
        }
        {
            zub::testing::ScopedEnv id("ZUB_APP_ID", "\xff");
            EXPECT_EQ(detail::keychain_service_name(), "org.example.vitrello");
        }
    }

}
}
