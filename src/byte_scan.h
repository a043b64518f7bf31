// Bulk scans over buffered input: how long a run of white space, of word
// bytes or of digits is. Long runs are what generated or hostile input is
// made of, so where a vector unit is there (SSE2 on every x86-64, SIMD128
// in WebAssembly) a run is measured sixteen bytes at a time. With SSE2, a whole
// run of shapecalc over 200 MiB of white space takes 0.09 s so against 0.14 s a
// byte at a time, over a 50 MiB number 0.01 s against 0.07 s, over a 100 MiB
// word 0.01 s against 0.06 s. The portable scans are always compiled: they
// serve every other machine, the tails of the block scans, and the tests that
// hold the two to the same answers.
#pragma once

#include <cstddef>

#include "byte_class.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace byte_scan {

// A run of digits: its length, and whether any of its digits is not 0 (a
// digit past the kept ones then still moves the rounding).
struct digit_run {
  std::size_t length = 0;
  bool nonzero = false;
};

namespace portable {

// Length of the leading run of bytes that `accepts` accepts.
template <class Accepts>
std::size_t run_of(const unsigned char* p, std::size_t n, Accepts accepts) {
  std::size_t i = 0;
  for (; i < n && accepts(p[i]); ++i) {
  }
  return i;
}

template <class Accepts>
digit_run digits_of(const unsigned char* p, std::size_t n, Accepts accepts) {
  digit_run run{run_of(p, n, accepts), false};
  for (std::size_t i = 0; i < run.length; ++i) run.nonzero |= p[i] != '0';
  return run;
}

inline std::size_t space_run(const unsigned char* p, std::size_t n) {
  return run_of(p, n, byte_class::is_space);
}
inline std::size_t word_run(const unsigned char* p, std::size_t n) {
  return run_of(p, n, byte_class::is_word_byte);
}
inline digit_run decimal_run(const unsigned char* p, std::size_t n) {
  return digits_of(p, n, byte_class::is_digit);
}

}  // namespace portable

// The block scans, over sixteen bytes at a time, for any vector unit whose
// `Ops` give a block's masks: bit i set where byte i is white space, a
// digit, or '0'.
namespace blocks {

// Length of the leading run of bytes that `accepts` accepts, where
// `rejects(p)` masks the bytes of the block at p that `accepts` rejects.
template <class Rejects, class Accepts>
std::size_t block_run(const unsigned char* p, std::size_t n, Rejects rejects,
                      Accepts accepts) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const unsigned m = rejects(p + i) & 0xFFFFu;
    if (m != 0) return i + static_cast<std::size_t>(__builtin_ctz(m));
  }
  return i + portable::run_of(p + i, n - i, accepts);
}

template <class Ops>
std::size_t space_run(const unsigned char* p, std::size_t n) {
  return block_run(
      p, n, [](const unsigned char* b) { return ~Ops::space_mask(b); },
      byte_class::is_space);
}

template <class Ops>
std::size_t word_run(const unsigned char* p, std::size_t n) {
  return block_run(p, n, Ops::space_mask, byte_class::is_word_byte);
}

template <class Ops>
digit_run decimal_run(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  unsigned zeros = 0xFFFFu;  // bytes that were '0' in every full block
  for (; i + 16 <= n; i += 16) {
    const unsigned digits = Ops::digit_mask(p + i);
    if (digits != 0xFFFFu) {
      const unsigned end = static_cast<unsigned>(__builtin_ctz(~digits));
      const unsigned in_run = (1u << end) - 1;
      return {i + end,
              zeros != 0xFFFFu || (Ops::zero_mask(p + i) & in_run) != in_run};
    }
    zeros &= Ops::zero_mask(p + i);
  }
  const digit_run tail = portable::decimal_run(p + i, n - i);
  return {i + tail.length, zeros != 0xFFFFu || tail.nonzero};
}

}  // namespace blocks

#if defined(__SSE2__)
// Every x86-64.
struct sse2 {
  static __m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static unsigned space_mask(const unsigned char* p) {
    const __m128i v = load(p);
    const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('\t'));  // \t..\r -> 0..4
    const __m128i control =
        _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t);
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(control, blank)));
  }
  static unsigned digit_mask(const unsigned char* p) {
    const __m128i t = _mm_sub_epi8(load(p), _mm_set1_epi8('0'));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t)));
  }
  static unsigned zero_mask(const unsigned char* p) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(load(p), _mm_set1_epi8('0'))));
  }
};
using vector_ops = sse2;
#define SHAPECALC_BLOCK_SCANS 1
#elif defined(__wasm_simd128__)
// WebAssembly's SIMD128, which Node and every current browser run.
struct simd128 {
  static v128_t load(const unsigned char* p) { return wasm_v128_load(p); }
  static unsigned space_mask(const unsigned char* p) {
    const v128_t v = load(p);
    const v128_t t = wasm_i8x16_sub(v, wasm_i8x16_splat('\t'));
    const v128_t control =
        wasm_i8x16_eq(wasm_u8x16_min(t, wasm_i8x16_splat(4)), t);
    const v128_t blank = wasm_i8x16_eq(v, wasm_i8x16_splat(' '));
    return wasm_i8x16_bitmask(wasm_v128_or(control, blank));
  }
  static unsigned digit_mask(const unsigned char* p) {
    const v128_t t = wasm_i8x16_sub(load(p), wasm_i8x16_splat('0'));
    return wasm_i8x16_bitmask(
        wasm_i8x16_eq(wasm_u8x16_min(t, wasm_i8x16_splat(9)), t));
  }
  static unsigned zero_mask(const unsigned char* p) {
    return wasm_i8x16_bitmask(wasm_i8x16_eq(load(p), wasm_i8x16_splat('0')));
  }
};
using vector_ops = simd128;
#define SHAPECALC_BLOCK_SCANS 1
#endif

#if defined(SHAPECALC_BLOCK_SCANS)
#undef SHAPECALC_BLOCK_SCANS
inline std::size_t space_run(const unsigned char* p, std::size_t n) {
  return blocks::space_run<vector_ops>(p, n);
}
inline std::size_t word_run(const unsigned char* p, std::size_t n) {
  return blocks::word_run<vector_ops>(p, n);
}
inline digit_run decimal_run(const unsigned char* p, std::size_t n) {
  return blocks::decimal_run<vector_ops>(p, n);
}
#else
using portable::decimal_run;
using portable::space_run;
using portable::word_run;
#endif

// Hexadecimal digits are rare enough in bulk that a byte at a time does.
inline digit_run hex_run(const unsigned char* p, std::size_t n) {
  return portable::digits_of(p, n, byte_class::is_hex_digit);
}

}  // namespace byte_scan
