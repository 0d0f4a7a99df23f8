/*
 * Computes the standard CRC-32 of a buffer in two stages that share one open register. When the
 * processor has PCLMULQDQ and SSE4.1 and the buffer holds at least 64 bytes, the longest prefix
 * whose length is a multiple of 16 is folded with carry-less multiplies. The 0 to 15 bytes after
 * it go through the byte table in Crc32Update. The processor check runs once and is cached. On
 * builds that are not x86, only the table path is compiled.
 */
#include "pipeline/crc32_fast.h"

#include "support/crc32.h"

#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only x86 compilers get the carry-less path; elsewhere Crc32Fast hands the whole buffer to
// Crc32Update.
#define TESSPAR_HAVE_CLMUL 1
#endif

namespace {
#ifdef TESSPAR_HAVE_CLMUL
// Folding constants of the reflected polynomial 0xEDB88320 (x^n mod P for the fold distances of
// 512, 128 and 64 bits, then P and its Barrett constant), as published for the PCLMULQDQ method.
alignas(16) const uint64_t kFold512[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) const uint64_t kFold128[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) const uint64_t kFold64[2] = {0x0163cd6124, 0x0000000000};
alignas(16) const uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};

// Needs count >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldClmul(const unsigned char* p, size_t count,
                                                             uint32_t running) {
    // The first 64 bytes seed four 128-bit lanes, so the caller must guarantee that they exist.
    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30));
    // The open register enters the fold by being xored into the low 32 bits of the first lane,
    // which is why blocks can be chained.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(running)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold512));
    p += 64;
    count -= 64;

    // Four lanes folded 512 bits ahead at a time keep the multiplier busy.
    while (count >= 64) {
        // Each lane's low half is multiplied by the low constant and its high half by the high
        // one; xoring both products with the next 64 bytes moves the lane 512 bits forward. For
        // example, with folded = 192 the loop runs twice (128, then 64 bytes left) and ends at 0.
        const __m128i x5 = _mm_clmulepi64_si128(x1, k, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, k, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, k, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, k, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30)));
        p += 64;
        count -= 64;
    }

    // The four lanes into one.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
    // x1 carries the earliest data, so it is folded into x2, then x3, then x4 in stream order.
    for (__m128i next : {x2, x3, x4}) {
        const __m128i low = _mm_clmulepi64_si128(x1, k, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, next), low);
    }
    // Any 16-byte blocks left after the 64-byte loop are folded here. For example, with folded =
    // 208 the loop above leaves 16 bytes, and this loop takes them in one pass.
    while (count >= 16) {
        const __m128i low = _mm_clmulepi64_si128(x1, k, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                           low);
        p += 16;
        count -= 16;
    }

    // 128 bits to 64, then the Barrett reduction to 32.
    __m128i x0 = _mm_clmulepi64_si128(x1, k, 0x10);
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x0);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    x0 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), x0);

    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    x0 = _mm_and_si128(x1, mask32);
    x0 = _mm_clmulepi64_si128(x0, k, 0x10);
    x0 = _mm_and_si128(x0, mask32);
    x0 = _mm_clmulepi64_si128(x0, k, 0x00);
    x1 = _mm_xor_si128(x1, x0);
    // After the Barrett step the CRC sits in the second 32-bit lane. It is returned still open,
    // not inverted.
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HaveClmul() {
    // A function-local static is initialised once even when several threads call this at the same
    // time.
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return have;
}
#endif
}  // namespace

uint32_t Crc32Fast(const void* data, size_t count, uint32_t running) {
    const auto* p = static_cast<const unsigned char*>(data);
#ifdef TESSPAR_HAVE_CLMUL
    if (count >= 64 && HaveClmul()) {
        // Clearing the low four bits keeps the length at 64 or more and makes it a multiple of 16,
        // as FoldClmul requires. For example, count = 200 gives folded = 192 and leaves 8 bytes.
        const size_t folded = count & ~static_cast<size_t>(15);
        running = FoldClmul(p, folded, running);
        p += folded;
        count -= folded;
    }
#endif
    // This call gets the 0 to 15 trailing bytes after folding, or the whole buffer when the fold
    // was not used.
    return Crc32Update(p, count, running, 1);
}
