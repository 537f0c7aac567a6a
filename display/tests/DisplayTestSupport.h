/*
 * Gives the display tests a complete display set-up that needs no sonar, printer or recorder. Fake
 * host and outputs answer from plain fields and record what they are told, while a temporary
 * profile supplies the settings. DisplayRig ties these to the real parameter store, configuration
 * and processor. A test builds the rig, feeds it messages, then reads the queued lines or the
 * fakes' fields. The profile is a setting of the whole process, so two rigs alive at once would
 * share the one set last.
 */
#pragma once
// Fakes of the neighbouring modules and a display set-up over a settings file
// of its own, shared by the display tests.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SettingsSection.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/DisplayServices.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/VantuDisplaysDataProcessor.h"
#include "platform/testing/TestFolder.h"

namespace nerivade::test {

struct FakeHost : DisplayHost {
    int systemType = 1;
    // With 5 the configuration tests get the live record; with 1 they get the one set for
    // playback.
    int playback = 5;
    bool verified = false;
    // Stays -1 until a split choice is made, so a test can tell "not called" from a choice of 0.
    int split = -1;
    int restart = 0;
    int sleeps = 0;
    std::vector<LiveSubsystem> slots;
    std::vector<std::vector<std::uint8_t>> posted;

    bool recordingXtf = false;  // recording with the ".xtf" slot on

    int SystemType() const override { return systemType; }
    int PlaybackStatus() const override { return playback; }
    int RecordMode() const override { return recordingXtf ? 0 : 1; }
    bool SlotEnabled(int slot) const override { return recordingXtf && slot == 3; }
    bool GetLiveSubsystem(int index, LiveSubsystem& out) const override {
        if (index < 0 || index >= static_cast<int>(slots.size())) {
            return false;
        }
        out = slots[static_cast<std::size_t>(index)];
        return true;
    }
    bool Verified() const override { return verified; }
    void SetVerified() override { verified = true; }
    void SetDisplaySplitChoice(int mask) override { split = mask; }
    void SetRestartRequired() override { ++restart; }
    // Counts without waiting, so code that sleeps between retries runs at full speed in a test.
    void SleepMs(int) override { ++sleeps; }
    bool PostToDataHub(std::vector<std::uint8_t>& message, int source) override {
        // Messages from other sources are accepted too but not kept, so a test counting posted
        // sees source 6 alone.
        if (source == 6) {
            posted.push_back(message);
        }
        return true;
    }
};

struct FakeOutputs : LineOutputs {
    int printType = -1;
    int replication = 1;
    bool acceptPrint = true;
    int printed = 0;
    int printerOff = 0;
    std::vector<std::vector<std::uint8_t>> coverage;
    std::vector<std::vector<std::uint8_t>> xtfProcessed;

    bool PrintSettings(int& type, int& repl) const override {
        type = printType;
        repl = replication;
        // The default type of -1 means no printer; a test turns printing on by setting printType
        // to 0 or more.
        return printType >= 0;
    }
    bool PostPrint(std::unique_ptr<DisplayMessage>& a, std::unique_ptr<DisplayMessage>& b, bool) override {
        // A refusal leaves both lines with the caller. Acceptance empties both pointers, as a
        // printer taking ownership would, so the caller must not use them afterwards.
        if (!acceptPrint) {
            return false;
        }
        ++printed;
        a.reset();
        b.reset();
        return true;
    }
    void PrinterOff() override { ++printerOff; }
    void PostCoverageRecord(std::vector<std::uint8_t> record) override { coverage.push_back(std::move(record)); }
    void WriteXtfProcessedLine(const SonarDataHeader&, const std::uint8_t* bytes, int count) override {
        // Copied, because the pointer is only known to be good during the call.
        xtfProcessed.emplace_back(bytes, bytes + count);
    }
};

// A settings file of the test's own, made the application profile.
class TempProfile {
public:
    explicit TempProfile(const std::string& text = "") {
        dir_ = platform::testing::MakeUniqueFolder("display-test");
        path_ = (dir_ / "settings.ini").string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the file becomes the profile.
        std::ofstream(path_) << text;
        SettingsSetProfileFile(path_);
    }
    ~TempProfile() {
        // The profile is pointed elsewhere before its folder goes, so later settings calls do not
        // name a deleted file. The error code form keeps a failed removal from throwing out of a
        // destructor.
        SettingsSetProfileFile("./Defaults.ini");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Path() const { return path_; }
    std::filesystem::path Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string path_;
};

// One sonar data message: subsystem and channel bytes, a header and samples.
inline SonarMessage* MakeData(const SonarDataHeader& h, const std::vector<std::uint8_t>& samples,
                              std::uint8_t subsystem = 20, std::uint8_t channel = 0) {
    // Header first, samples straight after it: 100 samples of 16 bits make a payload of
    // SonarDataHeader::Size + 200 bytes. The caller owns the message returned; Feed frees it.
    std::vector<std::uint8_t> payload(SonarDataHeader::Size + samples.size());
    h.Write(payload);
    std::copy(samples.begin(), samples.end(), payload.begin() + SonarDataHeader::Size);
    return SonarMessageCreate(SonarMessageHeader::Make(MessageTypeSonarData, 0, subsystem, channel, 0), payload);
}

inline std::vector<std::uint8_t> Int16Samples(const std::vector<int>& values) {
    std::vector<std::uint8_t> b(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        LeWriteI16(b, 2 * i, static_cast<std::int16_t>(values[i]));
    }
    return b;
}

inline SonarDataHeader DataHeader(std::uint32_t ping, int samples, std::uint16_t format = 0) {
    SonarDataHeader h;
    h.PingNumber = ping;
    h.SetSampleCount(static_cast<std::uint32_t>(samples));
    h.DataFormat = format;
    h.SampleIntervalInNS = 40000;  // 25 kHz
    // Pings are 100 ms apart, so ping 5 is stamped 500.
    h.MillisecondsToday = ping * 100;
    return h;
}

// The display set-up of a two-sided side-scan sonar: subsystem 20 on keys
// 2 (port) and 3 (starboard) shown on display channel 0, unless told otherwise.
class DisplayRig {
public:
    explicit DisplayRig(int systemType = 1, const std::string& settings = "") : profile(settings) {
        host.systemType = systemType;
        LiveSubsystem s;
        s.present = true;
        s.SubSystem = 20;
        s.ChannelOffset = 2;
        host.slots = {LiveSubsystem{}, s, LiveSubsystem{}};
        services.host = &host;
        services.outputs = &outputs;
        general.SetHost(&host);
        // The profile member is already built here, so this reads the test's own settings. The
        // system type is set above for the same reason: Load's rules depend on it.
        general.Load();
        configuration.SetServices(&store.Services());
        configuration.SetGeneralSettings(&general);
        store.SetServices(services);
        store.Start(nullptr);
        configuration.SetServices(&store.Services());
        configuration.BuildExpected();
        store.AddDisplay();
    }

    VantuDisplaysDataProcessor& Processor() { return *store.Processor(); }

    // Returns with the channel locked. Done must follow with the same channel, or the lock stays
    // held and the edit is never marked as changed.
    DisplayProcessingParameters& Edit(int channel) {
        DisplayProcessingParameters& r = store.LockChannelParameters(channel);
        return r;
    }
    void Done(int channel) {
        // Marked while the lock is still held, so the change and its mark become visible together.
        store.MarkChannelChanged(store.GetChannelParameters(channel));
        store.UnlockChannelParameters(channel);
    }

    // Hands one message to the display processing as the data hub would.
    void Feed(SonarMessage* m, int source = MessageSourceDataLink) {
        // The message is freed as soon as this returns, so the processor has to copy whatever it
        // wants to keep.
        Processor().OnMessage(m, source, 0);
        SonarMessageFree(m);
    }

    // Takes every queued line out of the display line queue.
    std::vector<std::unique_ptr<DisplayMessage>> Lines() {
        std::vector<std::unique_ptr<DisplayMessage>> out;
        while (MessageQueueEntry* e = MessageQueuePeek(store.LineQueue())) {
            // Ownership moves to the result before the entry is popped, since the entry must not
            // be read after that.
            out.emplace_back(static_cast<DisplayMessage*>(e->data));
            MessageQueuePop(store.LineQueue(), 0);
        }
        return out;
    }

    // The order of the members matters: the profile comes first and so outlives the rest, and the
    // store comes last because it holds references to general and configuration.
    TempProfile profile;
    FakeHost host;
    FakeOutputs outputs;
    DisplayServices services;
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore store{general, configuration};
};

} // namespace nerivade::test
