#pragma once

#include "engine/DspSmoothers.h"
#include "engine/FilterBank.h"
#include "engine/StereoFloat.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The tape stage: a slow random drift, an engage envelope that fades the
// whole stage in and out, a stereo-linked compressor whose threshold falls
// as the tape amount rises, and a per-channel tape model (emphasis,
// asymmetric saturation, a high-band cubic term, a level-dependent darkening
// and a chain of tone-shaping filters). The filter pairs live in the bank.
class TapeStage
{
public:
    // Per-block context of the stage.
    struct Block
    {
        bool tapeOn = false;   // the tape parameter is above 0 (the engage target)
        bool fast = true;      // fast saturator
        float sampleRate = 48000.0f;
        float driftSmoothed = 0.0f; // filled in by process()
    };

    // Coefficients for the rate, states cleared, engaged when the tape is on;
    // working memory for blocks of up to blockCapacity samples.
    void prepare (float sampleRate, bool tapeOn, int blockCapacity);

    // Once per block before the samples: drift when active, else clears the states.
    void blockStep (bool active) noexcept;

    // Runs the active stage over the block in place. The tape smoother
    // supplies the amount; it is stepped per sample while it ramps.
    // V is float for mono (channel 0) and StereoFloat for stereo; the filter
    // pairs run in precision S. With glide set, the pairs whose designs
    // follow the tape amount glide from their previous designs to their
    // current ones over the block.
    template <typename V, typename S>
    void process (Frames<V> frames, int numSamples, const Block& block,
                  DspSmoothers::Linear& tapeSmoother, FilterBank& filters, bool glide = false) noexcept;

    // The engage envelope moved by n steps in closed form (bypass path).
    void advanceEngage (int numSamples, bool tapeOn) noexcept;

    // The engage envelope settled where a run starts: engaged when the tape is on.
    void startEngage (bool tapeOn) noexcept { tapeEngage = tapeOn ? 1.0f : 0.0f; }

    float tapeEnvAttackCoeff = 0.0f;
    float tapeEnvReleaseCoeff = 0.0f;
    float driftSmoothCoeff = 0.0f;
    float compAttackCoeff = 0.0f;
    float compReleaseFastCoeff = 0.0f;
    float compReleaseSlowCoeff = 0.0f;
    float detectorDcCoeff = 0.0f;
    float tapeEngageCoeff = 0.0f;

    std::array<float, 2> tapeEnvelope {};
    std::array<float, 2> hfLossState {};
    float drift = 0.0f;
    float driftSmoothed = 0.0f;
    float compEnvelope = 0.0f;
    float compGainReductionDb = 0.0f;
    float detectorPrevIn = 0.0f;
    float detectorPrevOut = 0.0f;
    float tapeEngage = 0.0f;

    juce::Random driftRandom;

private:
    struct Amount
    {
        float drive = 0.0f, drive15 = 0.0f, level = 1.0f;
    };
    static Amount amountFor (float v) noexcept;

    template <typename V, typename S, bool Glide> struct Channel;
    template <typename V, typename S, bool Glide> Channel<V, S, Glide> takeChannel (FilterBank& filters, int numSamples) const noexcept;
    template <typename V, typename S, bool Glide> void putChannel (const Channel<V, S, Glide>& channel, FilterBank& filters) noexcept;

    template <typename V> struct SampleConstants;

    // The per-channel tape model for one sample, in three parts.
    template <typename V, typename S, bool Glide>
    V tapeFront (Channel<V, S, Glide>& channel, V& x, const SampleConstants<V>& constants, float Q,
                 float compGain, float k, bool fast, V& darkening) const noexcept;
    template <typename V, typename S, bool Glide>
    V tapeFilters (Channel<V, S, Glide>& channel, V z, V amount) const noexcept;
    template <typename V, typename S, bool Glide>
    V tapeBack (Channel<V, S, Glide>& channel, V x, V n, V darkening, float Q, float sampleRate) const noexcept;

    // The tape model's passes over a block whose tape amounts, engage
    // amounts and compressor gains lie in scratch.
    template <typename V, typename S, bool Glide>
    void runModel (Frames<V> frames, int numSamples, const Block& block, bool ramping, float v0, FilterBank& filters) noexcept;

    struct Compressor;

    // Working memory of a block, per sample: the tape amount, the engage
    // amount and the compressor gain, then the filter-chain signal and the
    // darkening of both channels.
    static constexpr int scratchFloatsPerSample = 7;
    std::vector<float> scratch;
    void clearStates() noexcept;
};
