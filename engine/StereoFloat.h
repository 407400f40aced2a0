#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <type_traits>

#if defined (__SSE2__) || defined (_M_X64) || defined (_M_AMD64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #define QOR_STEREO_SSE2 1
 #include <emmintrin.h>
#else
 #define QOR_STEREO_SSE2 0
#endif

// The two channels of one sample frame side by side, so that a stereo chain
// runs both channels with one instruction stream. Each lane computes exactly
// what the scalar code computes for its channel (the same IEEE operations in
// the same order), so stereo and mono results agree bit for bit.
//
// The helpers below (vmin, vmax, vclamp, vabs, select, ...) exist for both
// float and StereoFloat, so that each stage is written once as a template.
// Their NaN rules follow the SSE instructions: vmax (a, b) is a > b ? a : b.
#if QOR_STEREO_SSE2

struct StereoFloat
{
    __m128 v;

    static StereoFloat of (float left, float right) noexcept { return { _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)) }; }
    static StereoFloat broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static StereoFloat loadPair (const float* p) noexcept { return { _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))) }; }
    void storePair (float* p) const noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }

    float left() const noexcept { return _mm_cvtss_f32 (v); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }
    StereoFloat swapped() const noexcept { return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 0, 1)) }; }

    friend StereoFloat operator+ (StereoFloat a, StereoFloat b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend StereoFloat operator- (StereoFloat a, StereoFloat b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend StereoFloat operator* (StereoFloat a, StereoFloat b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend StereoFloat operator/ (StereoFloat a, StereoFloat b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
};

struct StereoMask
{
    __m128 m;
};

inline StereoFloat vmin (StereoFloat a, StereoFloat b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
inline StereoFloat vmax (StereoFloat a, StereoFloat b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
inline StereoFloat vabs (StereoFloat a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
inline StereoMask greaterThan (StereoFloat a, StereoFloat b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline StereoMask lessThan (StereoFloat a, StereoFloat b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline StereoFloat select (StereoMask m, StereoFloat a, StereoFloat b) noexcept
{
    return { _mm_or_ps (_mm_and_ps (m.m, a.v), _mm_andnot_ps (m.m, b.v)) };
}
inline bool sameInBothLanes (StereoFloat a, StereoFloat b) noexcept { return (_mm_movemask_ps (_mm_cmpeq_ps (a.v, b.v)) & 3) == 3; }

// Both channels in double precision, for the recursive filters.
struct StereoDouble
{
    __m128d v;

    static StereoDouble of (double left, double right) noexcept { return { _mm_set_pd (right, left) }; }
    static StereoDouble broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }

    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend StereoDouble operator+ (StereoDouble a, StereoDouble b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend StereoDouble operator- (StereoDouble a, StereoDouble b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend StereoDouble operator* (StereoDouble a, StereoDouble b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
};

inline StereoDouble widen (StereoFloat x) noexcept { return { _mm_cvtps_pd (x.v) }; }
inline StereoFloat narrow (StereoDouble x) noexcept { return { _mm_cvtpd_ps (x.v) }; }

#else

struct StereoFloat
{
    float l = 0.0f, r = 0.0f;

    static StereoFloat of (float left, float right) noexcept { return { left, right }; }
    static StereoFloat broadcast (float x) noexcept { return { x, x }; }
    static StereoFloat loadPair (const float* p) noexcept { return { p[0], p[1] }; }
    void storePair (float* p) const noexcept { p[0] = l; p[1] = r; }

    float left() const noexcept { return l; }
    float right() const noexcept { return r; }
    StereoFloat swapped() const noexcept { return { r, l }; }

    friend StereoFloat operator+ (StereoFloat a, StereoFloat b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend StereoFloat operator- (StereoFloat a, StereoFloat b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend StereoFloat operator* (StereoFloat a, StereoFloat b) noexcept { return { a.l * b.l, a.r * b.r }; }
    friend StereoFloat operator/ (StereoFloat a, StereoFloat b) noexcept { return { a.l / b.l, a.r / b.r }; }
};

struct StereoMask
{
    bool l, r;
};

inline StereoFloat vmin (StereoFloat a, StereoFloat b) noexcept { return { a.l < b.l ? a.l : b.l, a.r < b.r ? a.r : b.r }; }
inline StereoFloat vmax (StereoFloat a, StereoFloat b) noexcept { return { a.l > b.l ? a.l : b.l, a.r > b.r ? a.r : b.r }; }
inline StereoFloat vabs (StereoFloat a) noexcept { return { std::abs (a.l), std::abs (a.r) }; }
inline StereoMask greaterThan (StereoFloat a, StereoFloat b) noexcept { return { a.l > b.l, a.r > b.r }; }
inline StereoMask lessThan (StereoFloat a, StereoFloat b) noexcept { return { a.l < b.l, a.r < b.r }; }
inline StereoFloat select (StereoMask m, StereoFloat a, StereoFloat b) noexcept { return { m.l ? a.l : b.l, m.r ? a.r : b.r }; }
inline bool sameInBothLanes (StereoFloat a, StereoFloat b) noexcept { return a.l == b.l && a.r == b.r; }

struct StereoDouble
{
    double l = 0.0, r = 0.0;

    static StereoDouble of (double left, double right) noexcept { return { left, right }; }
    static StereoDouble broadcast (double x) noexcept { return { x, x }; }

    double left() const noexcept { return l; }
    double right() const noexcept { return r; }

    friend StereoDouble operator+ (StereoDouble a, StereoDouble b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend StereoDouble operator- (StereoDouble a, StereoDouble b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend StereoDouble operator* (StereoDouble a, StereoDouble b) noexcept { return { a.l * b.l, a.r * b.r }; }
};

inline StereoDouble widen (StereoFloat x) noexcept { return { x.l, x.r }; }
inline StereoFloat narrow (StereoDouble x) noexcept { return { (float) x.l, (float) x.r }; }

#endif

// Mixed operations with a scalar, which is applied to both lanes.
inline StereoFloat operator+ (StereoFloat a, float b) noexcept { return a + StereoFloat::broadcast (b); }
inline StereoFloat operator+ (float a, StereoFloat b) noexcept { return StereoFloat::broadcast (a) + b; }
inline StereoFloat operator- (StereoFloat a, float b) noexcept { return a - StereoFloat::broadcast (b); }
inline StereoFloat operator- (float a, StereoFloat b) noexcept { return StereoFloat::broadcast (a) - b; }
inline StereoFloat operator* (StereoFloat a, float b) noexcept { return a * StereoFloat::broadcast (b); }
inline StereoFloat operator* (float a, StereoFloat b) noexcept { return StereoFloat::broadcast (a) * b; }
inline StereoFloat operator/ (StereoFloat a, float b) noexcept { return a / StereoFloat::broadcast (b); }
inline StereoFloat operator/ (float a, StereoFloat b) noexcept { return StereoFloat::broadcast (a) / b; }
inline StereoFloat vmin (StereoFloat a, float b) noexcept { return vmin (a, StereoFloat::broadcast (b)); }
inline StereoFloat vmin (float a, StereoFloat b) noexcept { return vmin (StereoFloat::broadcast (a), b); }
inline StereoFloat vmax (StereoFloat a, float b) noexcept { return vmax (a, StereoFloat::broadcast (b)); }
inline StereoFloat vmax (float a, StereoFloat b) noexcept { return vmax (StereoFloat::broadcast (a), b); }
inline StereoMask greaterThan (StereoFloat a, float b) noexcept { return greaterThan (a, StereoFloat::broadcast (b)); }
inline StereoMask lessThan (StereoFloat a, float b) noexcept { return lessThan (a, StereoFloat::broadcast (b)); }
inline StereoMask greaterThan (float a, StereoFloat b) noexcept { return greaterThan (StereoFloat::broadcast (a), b); }
inline StereoFloat select (StereoMask m, float a, float b) noexcept { return select (m, StereoFloat::broadcast (a), StereoFloat::broadcast (b)); }
inline StereoFloat select (StereoMask m, StereoFloat a, float b) noexcept { return select (m, a, StereoFloat::broadcast (b)); }

// The same helpers for a single channel.
inline float vmin (float a, float b) noexcept { return a < b ? a : b; }
inline float vmax (float a, float b) noexcept { return a > b ? a : b; }
inline float vabs (float a) noexcept { return std::abs (a); }
inline bool greaterThan (float a, float b) noexcept { return a > b; }
inline bool lessThan (float a, float b) noexcept { return a < b; }
inline float select (bool m, float a, float b) noexcept { return m ? a : b; }
inline bool sameInBothLanes (float a, float b) noexcept { return juce::exactlyEqual (a, b); }

// x limited to lo..hi; a NaN stays NaN.
template <typename V>
inline V vclamp (float lo, float hi, V x) noexcept { return vmin (hi, vmax (lo, x)); }

// Applies a scalar function to every lane.
template <typename Fn>
inline float perLane (float x, Fn&& fn) { return fn (x); }
template <typename Fn>
inline StereoFloat perLane (StereoFloat x, Fn&& fn) { return StereoFloat::of (fn (x.left()), fn (x.right())); }

// Whether a lane type carries both channels, and the scalar type of its lanes.
template <typename V>
constexpr bool isStereo = std::is_same_v<V, StereoFloat> || std::is_same_v<V, StereoDouble>;
template <typename V>
using ScalarOf = std::conditional_t<std::is_same_v<V, StereoDouble> || std::is_same_v<V, double>, double, float>;

// The lanes of V (as many channels) in the scalar type S: the recursive
// filters run in double precision where single precision cannot place their
// poles (a low corner at a high sample rate), and in single precision below.
template <typename V, typename S>
using LanesIn = std::conditional_t<isStereo<V>, std::conditional_t<std::is_same_v<S, double>, StereoDouble, StereoFloat>, S>;

// x in the lane type To, which carries as many channels; the identity where
// the types are the same.
template <typename To, typename From>
inline To lanesAs (From x) noexcept
{
    if constexpr (std::is_same_v<To, From>)
        return x;
    else if constexpr (! isStereo<To>)
        return (To) x;
    else if constexpr (std::is_same_v<To, StereoDouble>)
        return widen (x);
    else
        return narrow (x);
}

// A scalar in every lane.
template <typename V>
inline V splat (ScalarOf<V> x) noexcept
{
    if constexpr (isStereo<V>)
        return V::broadcast (x);
    else
        return x;
}

// Number of channels a lane type carries.
template <typename V>
constexpr int laneCount = isStereo<V> ? 2 : 1;

// Lanes to and from per-channel state arrays (lane c is channel c).
template <typename V>
inline V lanesOf (const ScalarOf<V>* values) noexcept
{
    if constexpr (isStereo<V>)
        return V::of (values[0], values[1]);
    else
        return values[0];
}
inline void storeLanes (float x, float* values) noexcept { values[0] = x; }
inline void storeLanes (StereoFloat x, float* values) noexcept { values[0] = x.left(); values[1] = x.right(); }
inline void storeLanes (double x, double* values) noexcept { values[0] = x; }
inline void storeLanes (StereoDouble x, double* values) noexcept { values[0] = x.left(); values[1] = x.right(); }

// A block of frames: channel 0 for mono, interleaved left/right pairs for stereo.
template <typename V> struct Frames;

template <>
struct Frames<float>
{
    float* data;
    float load (int i) const noexcept { return data[i]; }
    void store (int i, float x) const noexcept { data[i] = x; }
    Frames from (int i) const noexcept { return { data + i }; } // the frames from frame i on
};

template <>
struct Frames<StereoFloat>
{
    float* data;
    StereoFloat load (int i) const noexcept { return StereoFloat::loadPair (data + 2 * i); }
    void store (int i, StereoFloat x) const noexcept { x.storePair (data + 2 * i); }
    Frames from (int i) const noexcept { return { data + 2 * i }; } // the frames from frame i on
};
