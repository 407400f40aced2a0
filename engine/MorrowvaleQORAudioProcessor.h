#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/DspState.h"
#include "engine/ParameterIds.h"
#include "state/PresetReference.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PresetManager;

// The object the host talks to. It owns the parameter tree, the DSP chain,
// the A/B slots with their locks and flags, and the preset library.
class MorrowvaleQORAudioProcessor : public juce::AudioProcessor,
                                    public juce::ChangeBroadcaster,
                                    public juce::AsyncUpdater,
                                    public juce::AudioProcessorValueTreeState::Listener,
                                    private juce::AudioProcessorParameter::Listener,
                                    private juce::Timer
{
public:
    MorrowvaleQORAudioProcessor();
    ~MorrowvaleQORAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // The host's own bypass: bypasses as bypassOn does.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Called by the editor as it opens and closes (message thread). Flags
    // raised on other threads reach an open editor through a poll on the
    // message thread, which runs, with the parameter tree's own timer, only
    // while an editor is open: with none, nothing of the processor posts to
    // the message queue. A host that deletes the last instance from a
    // message of its own may otherwise find this instance's queue ready in
    // the same round of its loop, and serve it after the instance is gone.
    void editorOpened();
    void editorClosed();

    // Redesigns the signal-dependent filters when one of these moved beyond its
    // tolerance since the last design; called once per wet block while the
    // tone, tube and tape smoothers rest, and every few samples while one of
    // them moves.
    FilterBank::Redesigned updateFilterCoefficients (float sampleRate, float tone, float tapeDrive, float tape, float tube);
    // The tone, tape and tube designs for the smoothers' current values.
    // Nothing else of the designs outlives a block (a glide inside a block
    // starts from the designs it finds), so this settles them all.
    void designSignalFilters (float sampleRate) noexcept;

    float getMeterLevelDb (int channel) const;
    int getMeterSequence() const { return meterSequence.load(); }

    //==============================================================================
    juce::AudioProcessorValueTreeState valueTreeState;
    std::array<std::atomic<float>*, ParamIds::numParameters> rawParameterValues {};

    // A/B slots. The live parameter state always holds the active slot's
    // settings; the inactive slot's settings wait in its blob. Blobs are
    // guarded by slotBlobLock, names by slotNamesLock; the flags and
    // baselines are single atomics read and written without a lock. A blob
    // is never changed in place: a new one replaces the pointer, so the spin
    // lock is held only to swap or copy a pointer, never for a copy of the
    // data or its encoding.
    using SlotBlob = std::shared_ptr<const juce::MemoryBlock>;
    std::array<SlotBlob, 2> slotBlob { std::make_shared<const juce::MemoryBlock>(), std::make_shared<const juce::MemoryBlock>() };
    juce::SpinLock slotBlobLock;
    std::atomic<bool> isStateA { true };
    std::atomic<bool> uiShortcutsEnabled { true };
    std::atomic<bool> stateRestored { false };

    std::unique_ptr<PresetManager> presetManager;

    std::array<juce::String, 2> slotPresetName { juce::String ("Factory/Default"), juce::String ("Factory/Default") };
    std::array<std::atomic<bool>, 2> slotDirty { false, false };
    std::array<std::atomic<bool>, 2> slotHasBaseline { false, false };
    std::array<std::array<std::atomic<float>, ParamIds::numTracked>, 2> slotBaseline {};
    // The tracked parameters that count for a slot's mark, bit i for
    // trackedParameterIds[i]: those its preset names; every one where that
    // preset names none (loading it resets them all) or does not load.
    static constexpr juce::uint32 allTrackedParameters = (1u << ParamIds::numTracked) - 1;
    std::array<std::atomic<juce::uint32>, 2> slotComparedParameters { allTrackedParameters, allTrackedParameters };
    // The file the slot's preset name names was deleted: no settings match
    // it any more, so the slot is marked until it names a preset anew.
    std::array<std::atomic<bool>, 2> slotPresetGone { false, false };

    std::array<juce::String, ParamIds::numTracked> trackedParameterIds;
    std::array<juce::RangedAudioParameter*, ParamIds::numTracked> trackedParameters {};
    // Holds on dirty tracking in force (DirtyTrackingHold); parameterChanged
    // judges nothing while one is.
    std::atomic<int> dirtyTrackingHolds { 0 };
    // Dirty judgements (parameterChanged, on any thread, the audio thread
    // among them) past their suppression check that have not yet stored
    // their flag.
    std::atomic<int> dirtyJudgementsInFlight { 0 };
    std::atomic<bool> notifyPending { false };
    juce::CriticalSection slotNamesLock;

    int activeSlot() const { return isStateA.load() ? 0 : 1; }

    // Slot operations (message thread and host threads, never the audio thread).
    juce::String getSlotPresetName (int slot) const;
    void setSlotPresetName (int slot, const juce::String& name);
    bool getSlotBlob (int slot, juce::MemoryBlock& out);
    void getSlotBaseline (int slot, std::vector<float>& out) const;
    bool storeBlobInSlot (int slot, const juce::MemoryBlock& blob);
    void setSlotMeta (int slot, const juce::String& name, bool dirty, bool hasBaseline, const std::vector<float>& values);
    bool copySlot (int from, int to);
    bool resetSlotToDefault (int slot);
    void switchToSlotA();
    void switchToSlotB();
    void captureLiveStateInto (juce::MemoryBlock& blob);
    bool loadBlobKeepingBypass (const juce::MemoryBlock& blob);
    bool isParameterStateBlob (const juce::MemoryBlock& blob) const;
    void fillEmptyInactiveSlotOnce();

    // Dirty tracking against the active slot's baseline.
    void updateDirtyFlag (int slot);
    // The live values become the baseline; the parameters that count for
    // the mark are those the slot's preset names.
    void captureBaseline (int slot);
    // Gives a slot without a baseline the one takeBaselineFromNamedPreset makes.
    void ensureBaseline (int slot);

    // A slot's baseline is the preset it names: from the moment a slot names
    // a preset it is compared with that preset's values, never with whatever
    // happens to be live. Message thread and host threads only (these read
    // files and decode blobs), never the audio thread.
    // The ten tracked values, normalised, that a source names; an empty entry
    // is a parameter it does not name.
    using TrackedValues = std::array<std::optional<float>, ParamIds::numTracked>;
    TrackedValues trackedValuesIn (const juce::ValueTree& tree) const;
    // What loading the preset a reference names would do to the tracked
    // values: `values` holds those the file gives; a file that names no
    // parameter at all puts every one at its default; a file that does not
    // load (`read` false) changes nothing.
    struct PresetEffect
    {
        bool read = false;
        bool namesAny = false;
        TrackedValues values;
        // The tracked parameters that count for the mark of a slot naming it.
        juce::uint32 compared() const;
    };
    PresetEffect presetEffect (const juce::String& reference) const;
    // The slot's own settings: the live ones for the active slot, its blob's
    // for the other.
    TrackedValues slotValues (int slot);
    // The baseline becomes what loading the named preset over the slot's own
    // settings would give: the file's values where it gives them, every
    // default where it names no parameter, else the slot's own settings
    // (which loading would leave), else the parameter's default. The flag is
    // not judged. The parameters that count for the mark become those the
    // file names. True when the named file was read; with `keepUnlessRead`,
    // a file that does not load leaves the baseline as it was.
    bool takeBaselineFromNamedPreset (int slot, bool keepUnlessRead = false);
    // The baseline taken again from the named file, and the flag judged
    // against it, for every slot whose preset name names `file` (every slot
    // when `file` is the empty File); a slot whose file does not load keeps
    // its baseline. Called where the file may have changed: a save, the
    // window opening, a restore.
    void rejudgeSlotsNaming (const juce::File& file = {});
    // The same for one slot, whatever file it names.
    void rejudgeSlot (int slot);
    // Tells every instance in this process that `file` was written.
    static void presetFileWritten (const juce::File& file);
    // Removes `file` through `remove` (true when it is gone) and marks every
    // slot, of every instance in this process, that named it.
    static bool removePresetFileAndMarkSlots (const juce::File& file, const std::function<bool()>& remove);
    // Sets the slot's flag from its own settings against its baseline: the
    // live ones for the active slot; the blob's for the other (kept as it is
    // when the blob gives no values).
    void judgeSlot (int slot);
    float snapForCompare (const juce::String& id, float normalised) const;
    juce::String compareText (const juce::String& id, double realValue) const;
    // compareText as a number, built without a string: for a real value that
    // is a float (as every parameter's is), two keys are equal exactly when
    // the two texts are.
    juce::int64 compareKey (const juce::String& id, float realValue) const;
    bool valuesEqualAsText (const juce::String& id, float a, float b) const;
    static double snapToStep (double x, double step);
    void requestUiUpdate();
    bool isDirtyTrackingSuppressed() const;
    // Holds dirty tracking off for as long as it lives, while the slot flags,
    // a baseline or the active slot are rewritten; waits first for
    // judgements already under way, unless told not to.
    class DirtyTrackingHold
    {
    public:
        enum class Wait { forJudgementsUnderWay, no };
        explicit DirtyTrackingHold (MorrowvaleQORAudioProcessor&, Wait = Wait::forJudgementsUnderWay);
        ~DirtyTrackingHold();

    private:
        std::atomic<int>& holds;
        JUCE_DECLARE_NON_COPYABLE (DirtyTrackingHold)
    };

    // Host state.
    juce::String formatBaseline (int slot) const;
    void parseBaseline (int slot, const juce::String& text);
    void normaliseSlotBlob (juce::MemoryBlock& blob);

    // The DSP engine's state: filters, smoothers, mixer, stage states and
    // design caches. Touched only by prepareToPlay and the audio thread.
    DspState dsp;

    // Meter reading for the editor: the last block's peak per channel in dB
    // and a counter that moves on once per processed block.
    std::array<std::atomic<float>, 2> meterLevelDb { -100.0f, -100.0f };
    std::atomic<int> meterSequence { 0 };

    // Engine settings that are not host parameters: written by the editor on
    // the message thread, read once per block by the audio thread.
    std::atomic<float> trafoDrivePercent { 100.0f };
    std::atomic<bool> analogStageOn { false };
    std::atomic<float> analogAmount { 1.0f };
    std::atomic<bool> fastSaturator { true };

private:
    // The whole chain for one host block, with the host's bypass on or off.
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool hostBypassed);
    // Processes samples [offset, offset + length) of the buffer as a block of its own.
    void processPart (juce::AudioBuffer<float>&, juce::MidiBuffer&, int offset, int length, bool hostBypassed);
    // Puts every stage where a run with these settings starts, for the rate
    // of the last preparation.
    void startFrom (const DspParameters&);
    // Hands the input to the wet stages (a stereo block interleaved into
    // dsp.interleaved, a mono one in place) with every sample that is no
    // signal (NaN, infinite, or of a magnitude nothing real reaches) silenced,
    // there and in the buffer, which the mixer takes its dry copy from.
    void takeWetInputSilencingBadSamples (juce::AudioBuffer<float>&, const DspBlock&) noexcept;
    void processWetPath (juce::AudioBuffer<float>&, const DspParameters&, const DspBlock&, float gainIn0, float gainIn1);
    // V: the lanes (float mono, StereoFloat stereo); S: the filter pairs' precision.
    template <typename V, typename S>
    void processWetStages (Frames<V>, const DspParameters&, const DspBlock&, float gainIn0, float gainIn1);
    template <typename V, typename S>
    void processToneTubeAndTape (Frames<V>, const DspParameters&, const DspBlock&);
    void processBypassPath (const DspParameters&, const DspBlock&);
    void updateMeters (int activeChannels, const juce::AudioBuffer<float>&, int numSamples);

    static juce::String defaultPresetReference() { return PresetReference::defaultReference(); }
    // Longer than any preset reference the library can hold; a longer name
    // is not looked up at all.
    static constexpr int maxSlotNameLength = 1024;
    // The name a slot may hold for `name`, by the rules of setSlotMeta: trimmed,
    // naming an existing preset file, else the default reference, else "Default".
    // `replaced` becomes true when that is not the preset `name` names.
    juce::String checkedSlotName (const juce::String& name, bool& replaced) const;
    static float checkedBaselineValue (float value);

    SlotBlob slotBlobPointer (size_t index) const;
    void replaceSlotBlob (size_t index, juce::MemoryBlock&& blob);

    // Flags raised on other threads (the audio thread among them) reach the
    // editor through this poll on the message thread, while one is open.
    void timerCallback() override;
    int openEditors = 0; // message thread only

    // The tracked parameters are listened to directly rather than through the
    // parameter tree, whose listener lists lock and allocate on first use on
    // whatever thread moves a parameter; both calls lead to parameterChanged.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    static constexpr int uiPollIntervalMs = 30;
    // Slot arguments are clamped: below 0 means A, above 1 means B.
    static size_t slotIndex (int slot) { return (size_t) juce::jlimit (0, 1, slot); }
    // True when a tracked value reads as the slot's baseline value does.
    bool readsAsBaseline (size_t slot, size_t tracked, float normalised) const;
    // True when tracked parameter i counts for the slot's mark.
    bool counts (size_t slot, size_t tracked) const;
    // The slots of this instance whose preset name names `file`.
    std::array<bool, 2> slotsNaming (const juce::File& file) const;
    void switchToSlot (int target);
    bool presetReferenceExists (const juce::String& reference) const;
    static void registerInstance (MorrowvaleQORAudioProcessor&);
    static void unregisterInstance (MorrowvaleQORAudioProcessor&);

    // Serialises the whole-slot operations (switch, store, copy, reset, host
    // save and restore) against each other, so that a host save can never see
    // the live state of one slot while isStateA still names the other. The
    // audio thread never takes it.
    juce::CriticalSection slotOperationLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorrowvaleQORAudioProcessor)
};
