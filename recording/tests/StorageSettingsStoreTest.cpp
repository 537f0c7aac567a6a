/*
 * Checks how the storage settings store loads, adjusts and saves its settings, using a real
 * settings file in a temporary folder. A test writes raw keys first and then builds a store, which
 * reads the file as it is constructed. Rules that depend on the system type need the type set and
 * the settings loaded again. Later tests pass settings through the store and read them back,
 * because setting them can change other fields.
 */
#include "recording/StorageSettingsStore.h"

#include <gtest/gtest.h>

#include "core/SettingsSection.h"
#include "recording/tests/RecordingTestSupport.h"

namespace nerivade {
namespace {

class StorageSettingsStoreTest : public ::testing::Test {
 protected:
  // The settings file path is shared by whatever uses the settings functions, so the previous one
  // is kept here and put back in TearDown.
  void SetUp() override {
    previous_ = SettingsGetProfileFile();
    SettingsSetProfileFile(folder_.File("settings.ini"));
  }
  void TearDown() override { SettingsSetProfileFile(previous_); }

  void Store(const char* key, int value) {
    SettingsSection s;
    SettingsOpenSection(s, "Storage");
    SettingsWriteInt(s, key, value);
  }

  test::TempFolder folder_;
  std::string previous_;
};

TEST_F(StorageSettingsStoreTest, MissingSectionLoadsDefaults) {
  StorageSettingsStore store;
  const StorageSettings s = store.GetSettings();
  EXPECT_EQ(s.RecordDir, "C:\\Quorvane\\Data");
  EXPECT_EQ(s.PlaybackDir, "C:\\Quorvane\\Data");
  EXPECT_EQ(s.PlaybackFile, "SonarData");
  EXPECT_EQ(s.MaxRecordSize, 600);
  EXPECT_EQ(s.SegyOnly, 1);
  EXPECT_EQ(s.MarkFileStart, 1);
  EXPECT_EQ(s.PlaybackSpeed, 20);
  EXPECT_EQ(s.PlaybackMode, kPlaybackStopped);
  EXPECT_EQ(s.RecordMode, kRecordStopped);
  // Construction alone already counts as one change.
  EXPECT_EQ(store.ChangeCounter(), 1);
}

TEST_F(StorageSettingsStoreTest, SystemTypeRulesOnLoad) {
  Store("XTFActive", 1);
  Store("MatchNames", 0);
  Store("RecordStaves", 1);
  Store("SEGYActive", 1);
  struct Case {
    int type;
    std::array<int, 4> xtf;  // ".xtf", "A.xtf", "L.xtf", "H.xtf"
    int matchNames, staves, processed, segy;
  };
  // All four types of key are stored the same for each row, so differences come from the type
  // alone. Type 27 gets no XTF slot despite the stored 1, yet matches names despite the stored 0;
  // only type 48 keeps the stored SEGY flag.
  const Case cases[] = {
      {14, {0, 0, 1, 1}, 0, 0, 0, 0}, {12, {1, 0, 0, 0}, 0, 0, 0, 0}, {48, {1, 1, 0, 0}, 0, 0, 0, 1},
      {17, {0, 0, 0, 0}, 0, 0, 0, 0}, {27, {0, 0, 0, 0}, 1, 1, 1, 0}, {4, {0, 0, 1, 1}, 0, 0, 0, 0},
      {6, {1, 0, 1, 1}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    StorageSettingsStore store;
    // The constructor has loaded without this type, so the type must be set before loading again.
    store.SetSystemType(c.type);
    store.LoadSettings();
    const StorageSettings s = store.GetSettings();
    EXPECT_EQ((std::array<int, 4>{s.SlotEnable[kSlotXtf], s.SlotEnable[kSlotXtfA], s.SlotEnable[kSlotXtfLow],
                                  s.SlotEnable[kSlotXtfHigh]}),
              c.xtf)
        << c.type;
    EXPECT_EQ(s.MatchNames, c.matchNames) << c.type;
    EXPECT_EQ(s.SlotEnable[kSlotStave], c.staves) << c.type;
    EXPECT_EQ(s.SlotEnable[kSlotProcessed], c.processed) << c.type;
    EXPECT_EQ(s.SlotEnable[kSlotSegy], c.segy) << c.type;
    EXPECT_EQ(s.XtfRev18, c.type == 48 ? 1 : 0) << c.type;
  }
}

TEST_F(StorageSettingsStoreTest, RecordSizeIsCappedAndSaveWritesActiveFlags) {
  // 5000 is cut to 2000, while a stored 0 stays 0 and does not become the default 600.
  for (auto [stored, loaded] : {std::pair{5000, 2000}, std::pair{0, 0}, std::pair{50, 50}}) {
    Store("MaxRecordSize", stored);
    StorageSettingsStore store;
    EXPECT_EQ(store.GetSettings().MaxRecordSize, loaded);
  }
  Store("XTFActive", 1);
  for (int type : {14, 17}) {
    StorageSettingsStore store;
    store.SetSystemType(type);
    store.LoadSettings();
    store.SaveSettings();
    SettingsSection s;
    SettingsOpenSection(s, "Storage");
    // One key stands for the whole XTF group: type 14 records only the L and H files and still
    // saves 1. The fallback of -1 keeps a missing key from passing as a saved 0.
    EXPECT_EQ(SettingsReadInt(s, "XTFActive", -1), type == 14 ? 1 : 0);
    EXPECT_EQ(SettingsReadInt(s, "SEGYActive", -1), 0);
    // The save has just written this key, so the next type again starts from a stored 1.
    Store("XTFActive", 1);
  }
}

TEST_F(StorageSettingsStoreTest, ModeCouplingAndActivity) {
  StorageSettingsStore store;
  StorageSettings s = store.GetSettings();

  s.PlaybackMode = kPlay;  // mode changed: activity follows it
  store.SetSettings(s);
  // Each step starts from what the store kept, so that the next call differs only in the fields
  // changed here.
  s = store.GetSettings();
  EXPECT_EQ(s.PlaybackActive, 1);
  EXPECT_TRUE(store.IsActive());

  s.PlaybackMode = kPaused;
  store.SetSettings(s);
  s = store.GetSettings();
  EXPECT_EQ(s.PlaybackActive, 0);
  EXPECT_TRUE(store.IsActive());  // paused still counts

  s.PlaybackActive = 1;  // only activity changed, while recording: the recording stops
  s.RecordMode = kRecord;
  store.SetSettings(s);
  s = store.GetSettings();
  EXPECT_EQ(s.RecordMode, kRecordStopped);

  s.PlaybackActive = 0;  // switched off while paused: stopped
  store.SetSettings(s);
  s = store.GetSettings();
  EXPECT_EQ(s.PlaybackMode, kPlaybackStopped);

  s.PlaybackMode = kEndOfFile;
  store.SetSettings(s);
  EXPECT_FALSE(store.IsActive());
}

// The count covers the load and the set together, so registering at both would fail.
TEST_F(StorageSettingsStoreTest, FirstSetRegistersOnce) {
  struct Counter : StorageSettingsStore::Registrant {
    int calls = 0;
    void Register() override { ++calls; }
  } counter;
  StorageSettingsStore store;
  store.SetRegistrant(&counter);
  store.LoadSettings();
  store.SetSettings(store.GetSettings());
  EXPECT_EQ(counter.calls, 1);
  store.SetRegistrant(nullptr);
}

}  // namespace
}  // namespace nerivade
