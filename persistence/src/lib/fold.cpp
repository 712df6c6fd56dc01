#include <zub/persistence/fold.hpp>

#include <vector>

#include <unicode/ustring.h>

#include <zub/process/utf8.hpp>

namespace zub::persistence {

std::string fold_lower(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    std::string clean = process::utf8::decode_lossy(utf8);
    UErrorCode status = U_ZERO_ERROR;
    int32_t wide_length = 0;
    std::vector<UChar> wide(clean.size() + 1);
    u_strFromUTF8(
        wide.data(), int32_t(wide.size()), &wide_length, clean.data(), int32_t(clean.size()), &status);
    if (U_FAILURE(status))
        return clean;
    // The lowercase mapping can grow a text (İ is two code points lower-cased): ask, then write.
    std::vector<UChar> lower(size_t(wide_length) + 16);
    status = U_ZERO_ERROR;
    int32_t lower_length
        = u_strToLower(lower.data(), int32_t(lower.size()), wide.data(), wide_length, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lower.resize(size_t(lower_length) + 1);
        status = U_ZERO_ERROR;
        lower_length
            = u_strToLower(lower.data(), int32_t(lower.size()), wide.data(), wide_length, "", &status);
    }
    if (U_FAILURE(status))
        return clean;
    std::string out(size_t(lower_length) * 3 + 1, '\0');
    int32_t out_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), int32_t(out.size()), &out_length, lower.data(), lower_length, &status);
    if (U_FAILURE(status))
        return clean;
    out.resize(size_t(out_length));
    return out;
}

}
