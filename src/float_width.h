// Arithmetic that rounds once per operation, to the width of its type, on
// every machine and whatever the compiler's flags.
//
// Two things stand between C++ source and that promise:
//
// - Excess precision. Two floating-point units keep every intermediate
//   result in a register of their extended format, with a 64-bit
//   significand, so a float or double "result" is not rounded to its width
//   until it happens to be stored (FLT_EVAL_METHOD 2): the x87 of i386,
//   and the 68881 (and 68882 and 68040) of m68k. GCC 12 and earlier do not
//   fix that for C++: -fexcess-precision=standard, which rounds at every
//   assignment and cast, reached C++ only in GCC 13, and Clang 14 has no
//   such mode. The code below relies on neither.
// - Contraction. A compiler allowed to contract fuses a * b + c into one
//   fused multiply-add that rounds once instead of twice.
//
// So every operation's result goes through memory of its own width
// (`stored`): that rounds an extended register to the width, and no fused
// operation can reach across it. On both units, `evaluate` also sets
// the unit's precision control to round significands to 53 bits, which
// makes each register result one correct rounding of the exact result.
//
// The proof rests on what the two units share: precision control rounds
// only the significand, and the register keeps the extended format's
// exponent range (15 bits), far wider than double's. So a register result
// is the exact result rounded to 53 bits with no exponent limit, and then:
//
// - double operations (the circle): the exact product is rounded once to
//   53 bits. With a float radius, every product lies in double's normal
//   range (2^-298 to 2^258), so the store to double does not round again.
//   Without the wide exponent, a result below double's normal range would
//   be rounded to fewer bits in the register and again on the store.
// - float operations (the square and the cuboid): a product of two floats
//   (48 bits) is exact at 53 bits, and so is a sum that lands below float's
//   normal range; the store is then the only rounding. Any other sum is
//   rounded to 53 bits and then to 24 on the store. Rounding twice is
//   harmless when the first precision is at least twice the second plus
//   two (53 >= 2 * 24 + 2): the result equals the single correct rounding.
//   An overflow stays finite in the register, whose exponent is wider, and
//   becomes infinity on the store, as one rounding would make it.
//
// Where SSE2 or any IEEE unit without excess precision does the arithmetic
// (FLT_EVAL_METHOD 0), the scope does nothing and the stores cost a few
// instructions. Any other unit with excess precision stops the build: the
// proof is not known to hold for it.
#pragma once

#include <cfloat>
#include <cstddef>

#if defined(__FAST_MATH__) || __FINITE_MATH_ONLY__ ||                \
    defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || \
    defined(__NO_SIGNED_ZEROS__)
#error \
    "shapecalc must not be built with -ffast-math or any of its parts: it would print other digits"
#endif

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define SHAPECALC_FPU_X87 1
#elif defined(__GNUC__) && defined(__m68k__) && defined(__HAVE_68881__)
#define SHAPECALC_FPU_68881 1
#endif

#if FLT_EVAL_METHOD == 2 && !defined(SHAPECALC_FPU_X87) && \
    !defined(SHAPECALC_FPU_68881)
#error \
    "this machine evaluates floating point with excess precision that shapecalc cannot control"
#elif FLT_EVAL_METHOD != 0 && FLT_EVAL_METHOD != 2
#error "unknown FLT_EVAL_METHOD: shapecalc cannot promise its digits here"
#endif

namespace float_width {

// `x`, rounded to the width of T by a trip through memory.
template <class T>
inline T stored(T x) {
#if defined(__GNUC__)
  __asm__("" : "+m"(x));
  return x;
#else
  volatile T v = x;
  return v;
#endif
}

template <class T>
inline T mul(T a, T b) {
  return stored(a * b);
}

// A product of two floats is exact in double (48 bits of 53), so it is
// formed there and rounded once, by the conversion. Written as float * float,
// GCC on m68k emits fsglmul, which rounds the significand to 24 bits but
// keeps the wide exponent: a product below float's normal range is then
// rounded twice, first in the register and again by the store.
template <>
inline float mul(float a, float b) {
  return stored(static_cast<float>(
      stored(static_cast<double>(a) * static_cast<double>(b))));
}

template <class T>
inline T add(T a, T b) {
  return stored(a + b);
}

#if FLT_EVAL_METHOD == 2
// The control register of the unit, and its precision control set to 53
// bits. A write takes `ordered` as a memory operand that it may change and
// clobbers all memory, so no floating-point work on `ordered`, or on what
// is loaded from memory, can move across it, however much the compiler
// inlines (the formula called directly, or through LTO).
#if defined(SHAPECALC_FPU_X87)
using control_register = unsigned short;
inline control_register read_control() {
  control_register c;
  __asm__ volatile("fnstcw %0" : "=m"(c) : : "memory");
  return c;
}
template <class T>
inline void write_control(control_register c, T& ordered) {
  __asm__ volatile("fldcw %1" : "+m"(ordered) : "m"(c) : "memory");
}
// Precision control, bits 8-9 of the control word: 10b is 53 bits.
inline control_register at_53_bits(control_register c) {
  return static_cast<control_register>((c & ~0x0300u) | 0x0200u);
}
#else  // SHAPECALC_FPU_68881
using control_register = unsigned int;
inline control_register read_control() {
  control_register c;
  __asm__ volatile("fmove.l %%fpcr,%0" : "=dm"(c) : : "memory");
  return c;
}
template <class T>
inline void write_control(control_register c, T& ordered) {
  __asm__ volatile("fmove.l %1,%%fpcr" : "+m"(ordered) : "dm"(c) : "memory");
}
// Rounding precision, bits 6-7 of FPCR: 10b is double, 53 bits.
inline control_register at_53_bits(control_register c) {
  return (c & ~0xC0u) | 0x80u;
}
#endif
#endif

// formula(operands), with significands in an extended register rounded to
// 53 bits while it runs; where there is no such register, just the call.
// The operands are copied and passed through the write that sets the
// precision, and the result through the write that restores it: the
// formula's arithmetic can only happen between the two.
template <class Result, class Operand, std::size_t N>
Result evaluate(Result (*formula)(const Operand (&)[N]),
                const Operand (&operands)[N]) {
#if FLT_EVAL_METHOD == 2
  Operand ordered[N];
  for (std::size_t i = 0; i < N; ++i) ordered[i] = operands[i];
  const control_register saved = read_control();
  write_control(at_53_bits(saved), ordered);
  Result result = formula(ordered);
  write_control(saved, result);
  return result;
#else
  return formula(operands);
#endif
}

}  // namespace float_width

#undef SHAPECALC_FPU_X87
#undef SHAPECALC_FPU_68881
