#pragma once
// What recording, playback and export use of the program's other modules:
// the live sonar settings, the system configuration holder, the navigation
// settings block, the bathymetry store and the display parameters. The
// program implements it over those modules; every operation has a neutral
// answer, so a module that is absent simply contributes nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nerivade {

class StorageDataServices {
 public:
  virtual ~StorageDataServices() = default;

  virtual int SystemType() const { return 0; }

  // Live sonar settings: SonarOn of sonar subsystem settings 0, 1 and 2, and
  // the channel offset of the first of them whose subsystem equals `subsystem`.
  virtual bool SonarOn(int /*settingsIndex*/) const { return false; }
  virtual std::optional<int> SubsystemChannelOffset(int /*subsystem*/) const { return std::nullopt; }

  // System configuration holder. The start record in force: while playing,
  // the configuration read from the playback file; otherwise the one received
  // from the sonar; either falls back to the expected record. Empty: none.
  virtual std::uint32_t SystemConfigurationCounter() const { return 0; }
  virtual std::vector<std::uint8_t> SystemConfigurationMessage(bool /*playing*/) const { return {}; }
  virtual void KeepPlaybackConfiguration(std::span<const std::uint8_t> /*message*/) {}
  virtual void DropPlaybackConfiguration() {}
  virtual std::int32_t SerialNumber() const { return 0; }
  virtual std::optional<int> PulseIdForChannel(int /*channelNumber*/) const { return std::nullopt; }

  // Navigation settings block: the 16 offsets in force and their change counter.
  virtual std::uint32_t NavigationCounter() const { return 0; }
  virtual std::array<std::uint8_t, 64> NavigationOffsets() const { return {}; }
  // A played offsets record: the recorded offsets, and the offsets in force
  // unless the operator keeps the configured ones.
  virtual void ApplyPlayedOffsets(std::span<const std::uint8_t, 64> /*offsets*/) {}
  // Playback is over: the configured offsets are in force again.
  virtual void ResetNavigationOffsets() {}

  // Bathymetry store.
  virtual std::vector<std::uint8_t> ArrayInformation() const { return {}; }  // 128 bytes or none
  virtual std::vector<std::uint8_t> ArrayCalibrationMessage(int /*side*/) const { return {}; }
  virtual bool ReprocessSwitch() const { return false; }
  virtual void TakeArrayInformation(std::span<const std::uint8_t> /*payload*/) {}
  virtual void TakeArrayCalibration(std::span<const std::uint8_t> /*message*/) {}

  // Display parameters. Gains in dB of display channel record 2 or 3
  // (Gain + gain offset + RefGain0 for port, the second set for starboard).
  struct Gains {
    float port = 0;
    float starboard = 0;
  };
  virtual Gains DisplayGains(int /*record*/) const { return {}; }
  virtual std::int32_t MarkNumber() const { return 0; }
  virtual float WaterSoundSpeed() const { return 1500.0f; }
};

}  // namespace nerivade
