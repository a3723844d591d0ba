// The arithmetic that every result fixed to the bit rests on, held by the
// source itself. Included first, before any other header, by every file that
// computes samples, sines and cosines, or decides on IEEE values: a build flag
// can be lost or added (a user's own CXXFLAGS, another build system, another
// compiler's defaults), a pragma in the file cannot.
//
// Every float and double product, sum and difference must be rounded on its
// own, in the grouping the source writes. So:
//  - no contraction of a product and a sum into one fused multiply-add. GCC
//    contracts by default in C++ wherever the target has FMA (-march=native,
//    -mfma), Clang within an expression; either breaks the reference turns'
//    roundings and the exact products of the correctly rounded sine. It is
//    switched off here by the means each compiler honours.
//  - no fast-math in any of its forms: it regroups sums, replaces divisions
//    by products with reciprocals, treats -0 as 0 and folds away the NaN and
//    infinity tests that the range tests and the sine's own checks rely on.
//    Those flags stop the build.
#ifndef ZELROT_FIXED_ARITHMETIC_H
#define ZELROT_FIXED_ARITHMETIC_H

#if defined(__FAST_MATH__)
#error "zelrot: built with -ffast-math (or -Ofast). It lets the compiler regroup sums, fuse products and assume that no value is NaN or infinite, and zelrot's results are fixed to the bit only with IEEE arithmetic, every operation rounded on its own. Build without it."
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "zelrot: built with -ffinite-math-only. It lets the compiler assume that no value is NaN or infinite and drop the tests for them, which zelrot's range tests and its answers for NaN and infinite inputs rely on. Build without it."
#endif
// GCC's names for the other parts of -funsafe-math-optimizations.
#if defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_SIGNED_ZEROS__)
#error "zelrot: built with -funsafe-math-optimizations, -fassociative-math, -freciprocal-math or -fno-signed-zeros. They regroup sums, turn divisions into products with reciprocals or lose the sign of zero, and zelrot's results are fixed to the bit only with IEEE arithmetic. Build without them."
#endif
#if defined(_MSC_VER) && defined(_M_FP_FAST)
#error "zelrot: built with /fp:fast. It lets the compiler regroup sums, fuse products and drop NaN tests, and zelrot's results are fixed to the bit only with IEEE arithmetic. Build with /fp:precise (or /fp:strict)."
#endif

#if defined(__clang__)
// Clang defines no macro for -funsafe-math-optimizations or
// -freciprocal-math; on x86, precise semantics undo them (contraction is
// switched off after them); elsewhere only reassociation can be undone.
// Clang honours these pragmas unless -ffp-contract=fast is given, which
// overrides every pragma. Against that, on x86 with FMA (which no shipped
// build targets), strict floating-point exceptions: the x86 back end never
// fuses the constrained operations they bring. They cost speed, not bits.
// (Clang 14 for arm64 fuses even those: there only the build's own
// -ffp-contract=off holds against an explicit -ffp-contract=fast.)
#if defined(__x86_64__) || defined(__i386__)
#pragma float_control(precise, on)
#else
#pragma clang fp reassociate(off)
#endif
#pragma clang fp contract(off)
#if defined(__FMA__) && (defined(__x86_64__) || defined(__i386__))
#pragma clang fp exceptions(strict)
#endif
#elif defined(__GNUC__)
// GCC 12 obeys this for every function after it, those with target
// attributes (the AVX2 forms) included, whatever -ffp-contract the command
// line gives; with this file included first, that is every function of the
// file, so no inlining joins functions built under different settings.
#pragma GCC optimize("-ffp-contract=off")
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

#endif
