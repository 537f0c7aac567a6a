/*
 * Moves values between a dialog's variables and its controls, in the one direction save_ fixes for
 * the whole exchange. The methods that move a value note their control in lastControl_; Fail uses
 * it for the focus and MaxChars for the edit to limit, so a check has to follow directly the
 * exchange it belongs to. Input that a numeric Text refuses goes to Fail, which throws: the
 * variable keeps its old value and the exchanges after it do not run.
 */
#include "platform/ui/DataExchange.h"

#include <QLineEdit>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/profile/CScan.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {
namespace {

template <class T>
std::string Format(const char* format, T value) {
  char buffer[256];
  // snprintf returns the length the text would have needed, not what it stored. 1e300 with "%f"
  // needs 308 characters, so the length is cut to the 255 the buffer holds.
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n < 0) return {};
  return std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// The conversion letter of a printf format decides how the text is read back.
char Conversion(const char* format) {
  // The answer for a format without a conversion. Flags, width and length letters are passed over:
  // "%6.1f" gives 'f' and "%lld" gives 'd'.
  char last = 'd';
  for (const char* p = format; *p != '\0'; ++p) {
    // "%%" prints a plain percent sign; both characters are skipped so the second cannot start a
    // conversion.
    if (*p == '%' && p[1] == '%') {
      ++p;
      continue;
    }
    if (*p == '%') {
      const char* q = p + 1;
      while (*q != '\0' && std::string_view("diouxXeEfFgGaAcsp").find(*q) == std::string_view::npos) ++q;
      if (*q != '\0') return *q;
    }
  }
  return last;
}

// Reads text back in the base it was shown in, so a value shown with "%x" is read as hexadecimal.
// Other letters, 'd' and 'u' among them, read decimal. An empty result means no number was found.
std::optional<long long> ReadInteger(std::string_view text, const char* format) {
  switch (Conversion(format)) {
    case 'i': return profile::ScanInt(text);
    case 'x':
    case 'X':
      if (auto v = profile::ScanHex(text)) return static_cast<long long>(*v);
      return std::nullopt;
    default: return profile::ScanDecimal(text);
  }
}

// Writes limits for messages: "%.15g" drops trailing zeros, so 0.5 appears as 0.5 where
// std::to_string would give 0.500000.
std::string Number(double value) {
  std::string text = Format("%.15g", value);
  return text;
}

}  // namespace

std::string DataExchange::ReadText(int id) {
  lastControl_ = id;
  return dialog_.GetDlgItemText(id);
}

void DataExchange::WriteText(int id, const std::string& text) {
  lastControl_ = id;
  // The type needs its full name here, because inside the class plain Control means the member
  // function.
  platform::ui::Control control(&dialog_, id);
  // Rewriting an unchanged text would move the caret of the field being typed in.
  if (control.GetWindowText() != text) control.SetWindowText(text);
}

void DataExchange::Fail(const std::string& message) {
  process::MessageBox(message, ApplicationTitle(), process::MB_OK | process::MB_ICONEXCLAMATION);
  if (QWidget* w = dialog_.Impl().ControlWidget(lastControl_)) {
    w->setFocus(Qt::OtherFocusReason);
    // With the whole text selected, the next key typed replaces the refused entry.
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
  }
  // UpdateData catches this and returns false, which is what keeps OnOK from ending the dialog.
  throw Failure{};
}

void DataExchange::Text(int id, std::string& value) {
  if (save_) {
    value = ReadText(id);
  } else {
    WriteText(id, value);
  }
}

void DataExchange::Text(int id, int& value, const char* format) {
  if (!save_) {
    WriteText(id, Format(format, value));
    return;
  }
  const std::optional<long long> v = ReadInteger(ReadText(id), format);
  // The range is tested while the value is still a long long. 3000000000 is read correctly and
  // refused here, before the cast could change it.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
    Fail("Please enter an integer.");
  }
  value = static_cast<int>(*v);
}

void DataExchange::Text(int id, unsigned& value, const char* format) {
  if (!save_) {
    WriteText(id, Format(format, value));
    return;
  }
  const std::optional<long long> v = ReadInteger(ReadText(id), format);
  // Negative numbers are refused before the cast, which would turn -1 into the largest unsigned
  // value. Zero passes.
  if (!v || *v < 0 || *v > std::numeric_limits<unsigned>::max()) Fail("Please enter a positive integer.");
  value = static_cast<unsigned>(*v);
}

void DataExchange::Text(int id, long long& value, const char* format) {
  if (!save_) {
    WriteText(id, Format(format, value));
    return;
  }
  const std::optional<long long> v = ReadInteger(ReadText(id), format);
  // Fail does not return, so v holds a number on the next line.
  if (!v) Fail("Please enter an integer.");
  value = *v;
}

void DataExchange::Text(int id, double& value, const char* format) {
  if (!save_) {
    WriteText(id, Format(format, value));
    return;
  }
  const std::optional<double> v = profile::ScanFloat(ReadText(id));
  if (!v) Fail("Please enter a number.");
  value = *v;
}

void DataExchange::Text(int id, float& value, const char* format) {
  if (!save_) {
    WriteText(id, Format(format, static_cast<double>(value)));
    return;
  }
  const std::optional<double> v = profile::ScanFloat(ReadText(id));
  // A double can be too large for a float: 1e39 is a number but lies above the float limit of
  // about 3.4e38, and is refused before the cast.
  if (!v || std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max())) Fail("Please enter a number.");
  value = static_cast<float>(*v);
}

void DataExchange::Check(int id, int& state) {
  lastControl_ = id;
  ButtonCtrl button(&dialog_, id);
  if (save_) {
    state = button.GetCheck();
  } else {
    // Out-of-range states are brought to the nearest meaning: -1 shows unchecked, 7 shows checked,
    // and 0 to 2 pass unchanged.
    button.SetCheck(state < 0 ? BST_UNCHECKED : (state > 2 ? BST_CHECKED : state));
  }
}

void DataExchange::Check(int id, bool& checked) {
  int state = checked ? BST_CHECKED : BST_UNCHECKED;
  Check(id, state);
  // The third state counts as checked, since anything but BST_UNCHECKED gives true.
  if (save_) checked = state != BST_UNCHECKED;
}

void DataExchange::Radio(int firstId, int& index) {
  lastControl_ = firstId;
  if (save_) {
    // Gives -1 when no button of the group is checked, or when firstId is not a radio button.
    index = dialog_.GetRadioIndex(firstId);
  } else {
    dialog_.SetRadioIndex(firstId, index);
  }
}

void DataExchange::ComboIndex(int id, int& index) {
  lastControl_ = id;
  ComboBoxCtrl combo(&dialog_, id);
  if (save_) {
    index = combo.GetCurSel();
  } else {
    combo.SetCurSel(index);
  }
}

void DataExchange::ComboString(int id, std::string& value) {
  lastControl_ = id;
  ComboBoxCtrl combo(&dialog_, id);
  if (save_) {
    value = combo.GetWindowText();
    return;
  }
  if (combo.SelectString(-1, value) < 0) {
    // No item begins with it: a drop-down combo shows the text in its edit field.
    combo.SetWindowText(value);
  }
}

void DataExchange::ComboStringExact(int id, std::string& value) {
  lastControl_ = id;
  ComboBoxCtrl combo(&dialog_, id);
  if (save_) {
    value = combo.GetWindowText();
    return;
  }
  // Only a whole match selects an item, so "10" does not pick "100" as the search by beginning in
  // ComboString could.
  const int index = combo.FindStringExact(-1, value);
  if (index >= 0) {
    combo.SetCurSel(index);
  } else {
    combo.SetWindowText(value);
  }
}

void DataExchange::ListIndex(int id, int& index) {
  lastControl_ = id;
  ListBoxCtrl list(&dialog_, id);
  if (save_) {
    index = list.GetCurSel();
  } else {
    list.SetCurSel(index);
  }
}

void DataExchange::ListString(int id, std::string& value) {
  lastControl_ = id;
  ListBoxCtrl list(&dialog_, id);
  if (save_) {
    const int index = list.GetCurSel();
    // Without a selection the value becomes empty instead of keeping its old text.
    value = index >= 0 ? list.GetText(index) : std::string();
  } else {
    list.SetCurSel(list.FindString(-1, value));
  }
}

void DataExchange::SliderPos(int id, int& pos) {
  lastControl_ = id;
  SliderCtrl slider(&dialog_, id);
  if (save_) {
    pos = slider.GetPos();
  } else {
    slider.SetPos(pos);
  }
}

// Binds the handle in both directions and leaves lastControl_ alone, so a check placed after it
// still refers to the control exchanged before.
void DataExchange::Control(int id, platform::ui::Control& handle) { handle = platform::ui::Control(&dialog_, id); }

void DataExchange::MinMax(int value, int minimum, int maximum) {
  MinMax(static_cast<long long>(value), static_cast<long long>(minimum), static_cast<long long>(maximum));
}

void DataExchange::MinMax(unsigned value, unsigned minimum, unsigned maximum) {
  if (!save_ || (value >= minimum && value <= maximum)) return;
  Fail("Please enter an integer between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ".");
}

void DataExchange::MinMax(long long value, long long minimum, long long maximum) {
  // Both limits are allowed: for 1 to 99, 1 and 99 pass while 0 and 100 fail. The variable was
  // stored by the exchange before this check, so it still holds the refused value after Fail.
  if (!save_ || (value >= minimum && value <= maximum)) return;
  Fail("Please enter an integer between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ".");
}

void DataExchange::MinMax(double value, double minimum, double maximum) {
  // A NaN fails both comparisons and is therefore refused.
  if (!save_ || (value >= minimum && value <= maximum)) return;
  Fail("Please enter a number between " + Number(minimum) + " and " + Number(maximum) + ".");
}

void DataExchange::MinMax(float value, float minimum, float maximum) {
  MinMax(static_cast<double>(value), static_cast<double>(minimum), static_cast<double>(maximum));
}

void DataExchange::MaxChars(const std::string& value, int count) {
  if (!save_) {
    // Works on lastControl_, so the loading pass needs the matching Text call just before this
    // one.
    EditCtrl(&dialog_, lastControl_).SetLimitText(count);
    return;
  }
  if (static_cast<int>(value.size()) > count) {
    Fail("Please enter no more than " + std::to_string(count) + " characters.");
  }
}

}  // namespace platform::ui
