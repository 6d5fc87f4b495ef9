// Vector lanes for the frame path's SIMD routines written once for SSE2 and AVX2: a lane set is a
// struct whose members are the operations below on one register width. A routine's file defines
// its lane set (SIMD_LANE_OPERATIONS) in its anonymous namespace and instantiates the shared
// templates with it, so each file's instances are its own, compiled for its own instruction set:
// the AVX2 files are compiled for AVX2 as a whole (CMakeLists.txt), and only ever called on a CPU
// that has it.
#pragma once

#include <cstdint>

// The inner loops' helpers are inlined whatever the compiler's heuristics say: a call would cost
// more than the few instructions of any of them.
#define SIMD_INLINE inline __attribute__((always_inline))

// The operations of a lane set, as members of the struct that names it: the vector type and the
// operations on its 16- and 32-bit lanes, on the intrinsics of `prefix` (_mm or _mm256) with
// `suffix` naming the whole register (si128, si256); on 256-bit registers each works within its
// 128-bit halves. MulAddPairs multiplies pairs of 16-bit lanes and adds each pair into 32 bits;
// Pair(a, b) holds a in the low and b in the high 16 bits of every 32-bit lane; Packs32 packs the
// 32-bit lanes of a, then of b, into 16 bits with signed saturation.
// clang-format off
#define SIMD_LANE_OPERATIONS(VectorType, prefix, suffix)                                          \
    using V = VectorType;                                                                         \
    static SIMD_INLINE V Add16(V a, V b) { return prefix##_add_epi16(a, b); }                     \
    static SIMD_INLINE V Sub16(V a, V b) { return prefix##_sub_epi16(a, b); }                     \
    static SIMD_INLINE V Add32(V a, V b) { return prefix##_add_epi32(a, b); }                     \
    static SIMD_INLINE V Sub32(V a, V b) { return prefix##_sub_epi32(a, b); }                     \
    static SIMD_INLINE V MulAddPairs(V a, V b) { return prefix##_madd_epi16(a, b); }              \
    static SIMD_INLINE V Packs32(V a, V b) { return prefix##_packs_epi32(a, b); }                 \
    static SIMD_INLINE V UnpackLo16(V a, V b) { return prefix##_unpacklo_epi16(a, b); }           \
    static SIMD_INLINE V UnpackHi16(V a, V b) { return prefix##_unpackhi_epi16(a, b); }           \
    static SIMD_INLINE V UnpackLo32(V a, V b) { return prefix##_unpacklo_epi32(a, b); }           \
    static SIMD_INLINE V UnpackHi32(V a, V b) { return prefix##_unpackhi_epi32(a, b); }           \
    static SIMD_INLINE V UnpackLo64(V a, V b) { return prefix##_unpacklo_epi64(a, b); }           \
    static SIMD_INLINE V UnpackHi64(V a, V b) { return prefix##_unpackhi_epi64(a, b); }           \
    template <int n> static SIMD_INLINE V ShiftRight32(V v) { return prefix##_srai_epi32(v, n); } \
    template <int n> static SIMD_INLINE V ShiftRight16(V v) { return prefix##_srai_epi16(v, n); } \
    template <int n> static SIMD_INLINE V ShiftLeft16(V v) { return prefix##_slli_epi16(v, n); }  \
    static SIMD_INLINE V Splat16(int16_t v) { return prefix##_set1_epi16(v); }                    \
    static SIMD_INLINE V Zero() { return prefix##_setzero_##suffix(); }                           \
    static SIMD_INLINE V Pair(int16_t a, int16_t b)                                               \
    {                                                                                             \
        return prefix##_set1_epi32(                                                               \
            static_cast<int>(static_cast<uint16_t>(a) |                                           \
                             (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)));           \
    }
// clang-format on
