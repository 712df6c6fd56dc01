#include <zub/auth/base64url.hpp>
#include <zub/auth/digest.hpp>
#include <zub/auth/random.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zub::auth {

namespace {

    AuthError io_error(int error)
    {
        return AuthError::platform(std::string("random: ") + std::strerror(error));
    }

}

namespace detail {

    Result<Bytes, AuthError> random_bytes_from(const char* device, size_t count)
    {
        int fd = ::open(device, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return Err { io_error(errno) };
        Bytes out(count);
        size_t filled = 0;
        while (filled < count) {
            ssize_t n = ::read(fd, out.data() + filled, count - filled);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                int error = errno;
                ::close(fd);
                return Err { io_error(error) };
            }
            if (n == 0) {
                ::close(fd);
                return Err { AuthError::platform("random: failed to fill whole buffer") };
            }
            filled += size_t(n);
        }
        ::close(fd);
        return out;
    }

}

Result<Bytes, AuthError> random_bytes(size_t count)
{
    return detail::random_bytes_from("/dev/urandom", count);
}

Result<std::string, AuthError> random_token(size_t count)
{
    auto bytes = random_bytes(count);
    if (!bytes)
        return Err { bytes.error() };
    return base64url_encode(ByteView(*bytes));
}

std::string s256_challenge(std::string_view verifier) { return base64url_encode(ByteView(sha256(verifier))); }

}
