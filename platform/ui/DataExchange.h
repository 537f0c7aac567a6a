#pragma once
// Data exchange between a dialog's members and its controls, in the direction
// UpdateData asks: loading shows the members, saving reads and validates the
// controls into the members. Numbers are read with the C conversion rules of
// the settings store (leading blanks skipped, the longest numeric prefix taken);
// text holding no number, or a value out of range, shows the framework's
// standard message, puts the focus on the control and fails the exchange.
//
//   void DoDataExchange(DataExchange& dx) override {
//     dx.Text(1098, m_level);                 // std::string
//     dx.Text(1200, m_percent);               // int, shown "%d"
//     dx.MinMax(m_percent, 1, 99);
//     dx.Text(1201, m_depth, "%6.1f");        // double with a display format
//     dx.Check(1219, m_active);               // 0, 1 or 2
//     dx.Radio(1300, m_mode);                 // index in the group, -1 none
//     dx.ComboIndex(1097, m_choice);
//     dx.Control(1097, m_configList);         // a ComboBoxCtrl member bound to its id
//   }

#include <string>

#include "platform/ui/Controls.h"

namespace platform::ui {

class Dialog;

class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}

  bool SaveAndValidate() const { return save_; }
  Dialog& GetDialog() const { return dialog_; }

  void Text(int id, std::string& value);
  void Text(int id, int& value, const char* format = "%d");  // "%x"/"%X" read hexadecimal, "%i" any base
  void Text(int id, unsigned& value, const char* format = "%u");
  void Text(int id, long long& value, const char* format = "%lld");
  void Text(int id, double& value, const char* format = "%g");
  void Text(int id, float& value, const char* format = "%g");
  void Check(int id, int& state);
  void Check(int id, bool& checked);
  // The radio group that starts with firstId: the index of its checked button.
  void Radio(int firstId, int& index);
  void ComboIndex(int id, int& index);
  // Loading selects the first item that begins with the value (a drop-down
  // combo also shows the value); saving takes the shown text.
  void ComboString(int id, std::string& value);
  void ComboStringExact(int id, std::string& value);
  void ListIndex(int id, int& index);
  void ListString(int id, std::string& value);
  void SliderPos(int id, int& pos);
  void Control(int id, platform::ui::Control& handle);

  // Validation of the value just exchanged; only when saving.
  void MinMax(int value, int minimum, int maximum);
  void MinMax(unsigned value, unsigned minimum, unsigned maximum);
  void MinMax(long long value, long long minimum, long long maximum);
  void MinMax(double value, double minimum, double maximum);
  void MinMax(float value, float minimum, float maximum);
  // Saving: refuses longer text. Loading: limits the edit to that many characters.
  void MaxChars(const std::string& value, int count);

  // Shows the message, focuses the last exchanged control and ends the exchange
  // (by throwing Failure, which UpdateData catches).
  [[noreturn]] void Fail(const std::string& message);
  struct Failure {};

 private:
  std::string ReadText(int id);
  void WriteText(int id, const std::string& text);

  Dialog& dialog_;
  bool save_;
  int lastControl_ = 0;
};

}  // namespace platform::ui
