#include <zub/keychain/keychain.hpp>

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keyring_session.hpp"
#include "secret_library.hpp"

namespace zub::keychain {
namespace {

    using Kind = KeychainError::Kind;

    // Errors made by GLib itself, in the domains the store reports.
    detail::GError* make_error(detail::GQuark domain, int code, const char* message)
    {
        using New = detail::GError* (*)(detail::GQuark, int, const char*);
        static New new_literal = reinterpret_cast<New>(
            ::dlsym(::dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_LOCAL), "g_error_new_literal"));
        return new_literal(domain, code, message);
    }

    TEST(KeychainLibrary, ErrorsMapByDomainAndCode)
    {
        const detail::SecretLibrary* library = detail::secret_library();
        ASSERT_NE(library, nullptr) << "libsecret-1.so.0 is installed here";
        const detail::GQuark secret = library->secret_error_get_quark();
        const detail::GQuark dbus = library->dbus_error_quark();
        using QuarkFn = detail::GQuark (*)(const char*);
        const auto from_string = reinterpret_cast<QuarkFn>(
            ::dlsym(::dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_LOCAL), "g_quark_from_string"));
        const detail::GQuark other = from_string("zub-keychain-test-error");

        struct Case {
            detail::GQuark domain;
            int code;
            const char* message;
            KeychainError expected;
        };
        const Case cases[] = {
            { secret, 2, "Cannot create an item in a locked collection", Kind::Locked },
            { secret, 3, "No such object", Kind::NotFound },
            { secret, 1, "Received invalid data", KeychainError::platform("Received invalid data") },
            { dbus, 2, "org.freedesktop.DBus.Error.ServiceUnknown", Kind::Unreachable },
            { dbus, 25, "any code of the D-Bus domain", Kind::Unreachable },
            { other, 3, "bad \xff byte", KeychainError::platform("bad \xEF\xBF\xBD byte") },
            { other, 0, nullptr, KeychainError::platform("") },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message ? c.message : "(null)");
            detail::GError* error = make_error(c.domain, c.code, c.message ? c.message : "");
            if (!c.message) {
                using Free = void (*)(void*);
                reinterpret_cast<Free>(
                    ::dlsym(::dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_LOCAL), "g_free"))(error->message);
                error->message = nullptr;
            }
            EXPECT_EQ(detail::map_secret_error(*library, error), c.expected);
        }
        EXPECT_EQ(detail::map_secret_error(*library, nullptr).text(),
            "platform error: libsecret failed without an error");
    }

    TEST(KeychainLibrary, AMissingLibraryOrSymbolLeavesNoTable)
    {
        detail::LibraryNames missing;
        missing.secret = "libzub-no-such-secret.so.0";
        EXPECT_FALSE(detail::load_secret_library(missing).has_value());
        // GLib in place of GIO: the GIO symbol is missing.
        detail::LibraryNames incomplete;
        incomplete.gio = "libglib-2.0.so.0";
        EXPECT_FALSE(detail::load_secret_library(incomplete).has_value());
        EXPECT_TRUE(detail::load_secret_library(detail::LibraryNames {}).has_value());
    }

    size_t thread_count()
    {
        size_t n = 0;
        if (DIR* dir = ::opendir("/proc/self/task")) {
            while (const dirent* entry = ::readdir(dir))
                n += entry->d_name[0] != '.';
            ::closedir(dir);
        }
        return n;
    }

    // Without the client library: in a fresh process whose first load is of a missing name, every
    // operation is unsupported and the asynchronous read starts no thread.
    TEST(KeychainLibrary, DISABLED_InAProcessWithoutLibsecret)
    {
        detail::LibraryNames names;
        names.secret = "libzub-no-such-secret.so.0";
        detail::use_library_names(names);
        const KeychainError unsupported(Kind::Unsupported);
        EXPECT_EQ(Keychain::set("k", SecretBytes("v"), Protection::WhenUnlocked).error(), unsupported);
        EXPECT_EQ(Keychain::get("k").error(), unsupported);
        EXPECT_EQ(Keychain::remove("k").error(), unsupported);
        EXPECT_EQ(Keychain::list().error(), unsupported);
        EXPECT_EQ(Keychain::is_supported(), SupportLevel::Unsupported);
        // A refused check still answers its own error.
        EXPECT_EQ(Keychain::get("").error().kind(), Kind::InvalidKey);
        EXPECT_EQ(Keychain::set("k", SecretBytes("v"), Protection::UserPresence).error(), unsupported);
        const size_t threads = thread_count();
        PendingSecret pending = Keychain::get_async("k", "to sign in");
        auto ready = pending.poll(Waker());
        ASSERT_TRUE(ready.has_value());
        EXPECT_EQ(ready->error(), unsupported);
        EXPECT_EQ(thread_count(), threads);
    }

    TEST(KeychainLibrary, WithoutLibsecretEverythingIsUnsupported)
    {
        auto [status, output] = testing::shell("'" + testing::self_path()
            + "' --gtest_also_run_disabled_tests "
              "--gtest_filter=KeychainLibrary.DISABLED_InAProcessWithoutLibsecret");
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }

}
}
