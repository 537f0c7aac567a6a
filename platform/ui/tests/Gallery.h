#pragma once
// A dialog with every kind of control, written the way the system's dialogs
// are: template data beside the class, handlers bound by id, data exchange.

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

namespace gallery {

using namespace platform::ui;

enum : int {
  kName = 1001, kLevel = 1002, kLevelSpin = 1003, kCount = 1004, kNotes = 1005,
  kActive = 1010, kAudible = 1011, kInternal = 1012, kExternal = 1013, kCoupled = 1014,
  kPort = 1015, kBaud = 1016, kPause = 1017,
  kGain = 1020, kGainText = 1021, kProgress = 1022,
  kSortedList = 1030, kMultiList = 1031, kTree = 1040, kReport = 1041,
  kPicture = 1050, kPlay = 1060, kNever = 1061, kHiddenNote = 1070,
};

const char* CodeName(NotifyCode code);

class Gallery : public Dialog {
 public:
  static const DialogTemplate Template;
  explicit Gallery(Window* parent = nullptr);

  // What the handlers saw, as "<id> <code>" (with the delta, position or item where it matters).
  std::vector<std::string> log;
  std::vector<std::string> Seen(std::initializer_list<NotifyCode> codes) const;

  // Exchanged members.
  std::string name = "Survey";
  double level = 12.5;
  int count = 7;
  std::string notes;
  int active = 1;
  int audible = BST_INDETERMINATE;
  int mode = 2;
  int port = 0;
  std::string baud = " 9600";
  int listChoice = -1;
  int gain = 30;

  // Answers the handlers give.
  bool refuseSpin = false;
  bool refuseLabelEdit = false;
  bool keepLabel = true;
  TreeItem sonars = 0, sideScan = 0, subBottom = 0, displays = 0;
  std::vector<std::string> doubleClicks;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(DataExchange& dx) override;
  std::string OnToolTipText(int id) override;
  void OnBackgroundDoubleClick(bool rightButton, int x, int y) override;

 private:
  void Record(Notification& n);
};

}  // namespace gallery
