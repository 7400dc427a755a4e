/*
 * Converts between UTF-16 and UTF-8, with a separate fast path for plain ASCII. The two full
 * conversions run Boost.Locale in its stop mode, so bad input raises an error instead of being
 * skipped, and they rethrow that as this namespace's own exception type.
 */
#include "fl/i18n.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <boost/locale/encoding_utf.hpp>

namespace fl::i18n {

std::size_t narrowAscii(const void* units, std::size_t n, char* out) noexcept {
    const auto* src = static_cast<const unsigned char*>(units);
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen units at a time while all of them are ASCII.
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
        // A unit is ASCII when none of its bits 7 to 15 is set, which the mask 0xFF80 tests:
        // 0x0041 gives 0, 0x00E9 gives 0x0080.
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    // Finishes the tail, and also a block the vector loop gave up on, so the count is exact to the
    // unit.
    for (; i < n; ++i) {
        char16_t unit;
        std::memcpy(&unit, src + 2 * i, sizeof unit);
        if (unit >= 0x80) break;
        out[i] = static_cast<char>(unit);
    }
    return i;
}

std::string to_string(std::u16string_view text) {
    try {
        return boost::locale::conv::utf_to_utf<char>(text.data(), text.data() + text.size(), boost::locale::conv::stop);
    } catch (const boost::locale::conv::conversion_error&) {
        throw conversion_error("malformed UTF-16 text");
    }
}

std::u16string to_ustring(std::string_view text) {
    try {
        return boost::locale::conv::utf_to_utf<char16_t>(text.data(), text.data() + text.size(),
                                                         boost::locale::conv::stop);
    } catch (const boost::locale::conv::conversion_error&) {
        throw conversion_error("malformed UTF-8 text");
    }
}

}  // namespace fl::i18n
