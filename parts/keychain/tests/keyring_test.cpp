#include <zub/keychain/keychain.hpp>

#include <gtest/gtest.h>

#include <mutex>
#include <zub/reactive/log.hpp>
#include <zub/testing/parking.hpp>

#include "keyring_session.hpp"
#include "secret_library.hpp"

// The keychain against gnome-keyring. Each parent test starts a private session bus and keyring
// and runs the DISABLED_ tests of its group inside it; secret-tool checks the items from outside.
namespace zub::keychain {
namespace {

    using Kind = KeychainError::Kind;
    using testing::shell;

    constexpr const char* APP = "org.example.keychain-test";

    std::string tool_search(const std::string& app, const std::string& key)
    {
        return shell("secret-tool search --all application '" + app + "' key '" + key + "'").second;
    }

    std::string tool_lookup(const std::string& app, const std::string& key)
    {
        return shell("secret-tool lookup application '" + app + "' key '" + key + "'").second;
    }

    std::vector<std::string> keys(const std::vector<KeychainEntry>& entries)
    {
        std::vector<std::string> out;
        for (const KeychainEntry& entry : entries) {
            EXPECT_EQ(entry.protection, Protection::WhenUnlocked);
            out.push_back(entry.key);
        }
        return out;
    }

    TEST(KeyringReady, DISABLED_SetGetListRemove)
    {
        zub::testing::ScopedEnv id("ZUB_APP_ID", APP);
        EXPECT_EQ(Keychain::is_supported(), SupportLevel::Native);
        ASSERT_TRUE(Keychain::set("k", SecretBytes("hello"), Protection::WhenUnlocked).is_ok());
        const std::string found = tool_search(APP, "k");
        EXPECT_NE(found.find("secret = aGVsbG8="), std::string::npos) << found;
        EXPECT_NE(found.find(std::string("label = ") + APP + ": k"), std::string::npos) << found;
        EXPECT_NE(found.find("schema = org.example.zub.keychain"), std::string::npos) << found;
        EXPECT_EQ(Keychain::get("k").value().bytes(), "hello");

        // Storing again replaces the value of the one item.
        ASSERT_TRUE(Keychain::set("k", SecretBytes("second"), Protection::AfterFirstUnlock).is_ok());
        EXPECT_EQ(tool_lookup(APP, "k"), "c2Vjb25k");
        EXPECT_EQ(keys(Keychain::list().value()), std::vector<std::string> { "k" });

        ASSERT_TRUE(Keychain::remove("k").is_ok());
        EXPECT_EQ(Keychain::get("k").error().text(), "no item with this key");
        EXPECT_EQ(Keychain::remove("k").error(), KeychainError(Kind::NotFound));
        EXPECT_EQ(tool_search(APP, "k"), "");
        EXPECT_TRUE(Keychain::list().value().empty());
    }

    TEST(KeyringReady, DISABLED_ItemsStoredBySecretToolReadHere)
    {
        zub::testing::ScopedEnv id("ZUB_APP_ID", APP);
        auto store = [](const std::string& attributes, const std::string& text) {
            return shell("printf '%s' '" + text + "' | secret-tool store --label=outside " + attributes)
                .first;
        };
        const std::string schema = "xdg:schema org.example.zub.keychain ";
        ASSERT_EQ(store(schema + "application " + APP + " key tool", "AAEC/w=="), 0);
        EXPECT_EQ(Keychain::get("tool").value().bytes(), std::string_view("\0\x01\x02\xff", 4));
        ASSERT_EQ(store(schema + "application " + APP + " key not-base64", "plain text"), 0);
        EXPECT_EQ(Keychain::get("not-base64").error().text(), "the item exists but cannot be read");
        // An item of this application without a key is not listed.
        ASSERT_EQ(store(schema + "application " + APP + " other x", "AAAA"), 0);
        EXPECT_EQ(keys(Keychain::list().value()), (std::vector<std::string> { "not-base64", "tool" }));
    }

    TEST(KeyringReady, DISABLED_ValuesOfAnyBytesRoundTrip)
    {
        zub::testing::ScopedEnv id("ZUB_APP_ID", APP);
        const std::string values[] = {
            std::string("\0\0zero\0bytes\0", 13),
            "\xff\xfe\x80 not UTF-8 \xc3",
            "",
            std::string(MAX_VALUE_BYTES, '\x01'),
        };
        for (const std::string& value : values) {
            SCOPED_TRACE(value.size());
            ASSERT_TRUE(Keychain::set("bytes", SecretBytes(value), Protection::WhenUnlocked).is_ok());
            EXPECT_EQ(Keychain::get("bytes").value().bytes(), value);
        }
        EXPECT_EQ(tool_lookup(APP, "bytes").size(), (MAX_VALUE_BYTES + 2) / 3 * 4);
        EXPECT_EQ(Keychain::set(
                      "bytes", SecretBytes(std::string(MAX_VALUE_BYTES + 1, 'x')), Protection::WhenUnlocked)
                      .error()
                      .kind(),
            Kind::TooLarge);
        EXPECT_EQ(Keychain::get("bytes").value().size(), MAX_VALUE_BYTES);
        // A key of 128 bytes is stored; the item's key attribute is the key unchanged.
        const std::string long_key = std::string(125, 'k') + "clé";
        ASSERT_EQ(long_key.size(), 129u);
        EXPECT_EQ(Keychain::set(long_key, SecretBytes("v"), Protection::WhenUnlocked).error().kind(),
            Kind::InvalidKey);
        const std::string key = std::string(124, 'k') + "clé";
        ASSERT_TRUE(Keychain::set(key, SecretBytes("v"), Protection::WhenUnlocked).is_ok());
        EXPECT_EQ(tool_lookup(APP, key), "dg==");
    }

    TEST(KeyringReady, DISABLED_EachApplicationIdSeesOnlyItsOwnItems)
    {
        {
            zub::testing::ScopedEnv id("ZUB_APP_ID", "org.example.first");
            ASSERT_TRUE(Keychain::set("b", SecretBytes("1"), Protection::WhenUnlocked).is_ok());
            ASSERT_TRUE(Keychain::set("a", SecretBytes("2"), Protection::WhenUnlocked).is_ok());
            ASSERT_TRUE(Keychain::set("B", SecretBytes("3"), Protection::AfterFirstUnlock).is_ok());
            EXPECT_EQ(keys(Keychain::list().value()), (std::vector<std::string> { "B", "a", "b" }));
        }
        {
            zub::testing::ScopedEnv id("ZUB_APP_ID", "org.example.second");
            EXPECT_TRUE(Keychain::list().value().empty());
            EXPECT_EQ(Keychain::get("a").error(), KeychainError(Kind::NotFound));
            EXPECT_EQ(Keychain::remove("a").error(), KeychainError(Kind::NotFound));
        }
        {
            // Without an id the built-in one is used, which is yet another application.
            zub::testing::ScopedEnv id("ZUB_APP_ID", std::nullopt);
            EXPECT_TRUE(Keychain::list().value().empty());
            ASSERT_TRUE(Keychain::set("a", SecretBytes("built-in"), Protection::WhenUnlocked).is_ok());
            EXPECT_EQ(tool_lookup("org.example.vitrello", "a"), "YnVpbHQtaW4=");
        }
        zub::testing::ScopedEnv id("ZUB_APP_ID", "org.example.first");
        EXPECT_EQ(Keychain::get("a").value().bytes(), "2");
    }

    TEST(KeyringReady, DISABLED_PresenceIsRefusedAndTheAsynchronousReadRunsOnItsThread)
    {
        zub::testing::ScopedEnv id("ZUB_APP_ID", APP);
        EXPECT_EQ(Keychain::set("p", SecretBytes("v"), Protection::UserPresence).error().text(),
            "not supported on this platform");
        EXPECT_EQ(tool_search(APP, "p"), "");
        ASSERT_TRUE(Keychain::set("p", SecretBytes("async value"), Protection::WhenUnlocked).is_ok());

        auto wait = [](PendingSecret& pending) {
            return zub::testing::poll_parked([&](const Waker& waker) { return pending.poll(waker); });
        };
        PendingSecret read = Keychain::get_async("p", "to show the value");
        EXPECT_EQ(wait(read).value().bytes(), "async value");
        PendingSecret missing = Keychain::get_async("absent", "to show the value");
        EXPECT_EQ(wait(missing).error(), KeychainError(Kind::NotFound));
        // Checks answer at once, on the calling thread.
        auto blank = Keychain::get_async("p", " \t\u3000");
        EXPECT_EQ(blank.poll(Waker())->error().text(), "the reason text is empty");
        auto both = Keychain::get_async("", " ");
        EXPECT_EQ(both.poll(Waker())->error().kind(), Kind::InvalidKey);
    }

    TEST(KeyringReady, DISABLED_ValuesNeverReachTheLog)
    {
        zub::testing::ScopedEnv id("ZUB_APP_ID", "org.example.keychain-log-test");
        zub::testing::ScopedEnv level("ZUB_LOG", "trace");
        zub::testing::ScopedEnv glib("G_MESSAGES_DEBUG", "all");
        zub::log::init_logging();
        ASSERT_EQ(zub::log::max_level(), zub::log::Level::Trace);
        const std::string value = "s3cr3t-keychain-value";
        const std::string encoded = detail::base64_encode(value);
        zub::testing::StderrCapture capture;
        ASSERT_TRUE(Keychain::set("logged", SecretBytes(value), Protection::WhenUnlocked).is_ok());
        EXPECT_EQ(Keychain::get("logged").value().bytes(), value);
        EXPECT_EQ(keys(Keychain::list().value()), std::vector<std::string> { "logged" });
        EXPECT_EQ(Keychain::get("absent").error(), KeychainError(Kind::NotFound));
        ASSERT_TRUE(Keychain::remove("logged").is_ok());
        zub::log::trace("zub_part_keychain_test", "a trace line reaches the capture");
        capture.restore();
        const std::string logged = capture.text();
        EXPECT_NE(logged.find("a trace line reaches the capture"), std::string::npos) << logged;
        EXPECT_EQ(logged.find(value), std::string::npos) << logged;
        EXPECT_EQ(logged.find(encoded), std::string::npos) << logged;
    }

    TEST(KeyringLocked, DISABLED_ALockedStoreSaysSo)
    {
        zub::testing::ScopedEnv id("ZUB_APP_ID", APP);
        auto stored = Keychain::set("k", SecretBytes("v"), Protection::WhenUnlocked);
        ASSERT_TRUE(stored.is_err());
        EXPECT_EQ(stored.error().text(), "the store is locked");
        // An item stored before the keyring was locked can be neither read nor removed, and says
        // why; it is still listed, and a key without an item is still not found.
        EXPECT_EQ(Keychain::get("stored").error(), KeychainError(Kind::Locked));
        EXPECT_EQ(Keychain::remove("stored").error(), KeychainError(Kind::Locked));
        EXPECT_EQ(keys(Keychain::list().value()), std::vector<std::string> { "stored" });
        EXPECT_EQ(Keychain::get("never-stored").error(), KeychainError(Kind::NotFound));
    }

    TEST(KeyringAbsent, DISABLED_NoDaemonMeansTheStoreIsNotReachable)
    {
        zub::testing::ScopedEnv id("ZUB_APP_ID", APP);
        EXPECT_EQ(Keychain::is_supported(), SupportLevel::Unsupported);
        const KeychainError unreachable(Kind::Unreachable);
        EXPECT_EQ(Keychain::set("k", SecretBytes("v"), Protection::WhenUnlocked).error().text(),
            "the store is not reachable");
        EXPECT_EQ(Keychain::get("k").error(), unreachable);
        EXPECT_EQ(Keychain::remove("k").error(), unreachable);
        EXPECT_EQ(Keychain::list().error(), unreachable);
    }

    void expect_session_passes(const std::string& mode, const std::string& group, size_t tests)
    {
        testing::SessionRun run = testing::run_in_session(mode, group + ".DISABLED_*");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.passed(), tests) << run.output;
    }

    TEST(KeychainSecretService, OnAnUnlockedKeyring) { expect_session_passes("ready", "KeyringReady", 6); }
    TEST(KeychainSecretService, OnALockedKeyring) { expect_session_passes("locked", "KeyringLocked", 1); }
    TEST(KeychainSecretService, WithoutASecretService) { expect_session_passes("none", "KeyringAbsent", 1); }

}
}
