#pragma once

// KOSMARA_VECTOR_CLONES before a function definition builds it twice on x86-64, for the baseline
// processor and for AVX2 with FMA (x86-64-v3), and picks the version when the program loads. The
// loops inside are written for the compiler to vectorise; elsewhere the macro is empty. Only with
// gcc: clang 14 leaves calls from other files to a cloned function unresolved at link time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KOSMARA_VECTOR_CLONES [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define KOSMARA_VECTOR_CLONES
#endif
