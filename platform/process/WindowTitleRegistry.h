#pragma once
// Finding one of our own top-level windows by its exact title, from any of our
// processes. Each registered title is a lock held on a file named after the
// title in a per-user folder; the operating system drops the lock when the
// process ends, however it ends, so a crashed program is never "still there".
// Lookup matches the whole title exactly, case and trailing blanks included.

#include <string>
#include <string_view>

namespace platform::process {

class WindowTitleRegistry {
 public:
  // A held registration; the title is released when it is destroyed.
  class Entry {
   public:
    Entry() = default;
    ~Entry();
    Entry(Entry&& other) noexcept;
    Entry& operator=(Entry&& other) noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool IsHeld() const { return fd_ >= 0; }
    void Release();

   private:
    friend class WindowTitleRegistry;
    explicit Entry(int fd) : fd_(fd) {}
    int fd_ = -1;
  };

  // Registers the title; the entry is not held when the registry folder cannot
  // be used or the title is too long to name a file (over about 80 characters
  // of punctuation, 240 of letters).
  static Entry Register(std::string_view title);
  static bool IsRegistered(std::string_view title);

  // One instance of a program at a time: takes the program's own entry
  // ("<program> instance") for this process. When another instance holds
  // it, tells the operator in a box ("<program> Is Already Running") and
  // returns false. A registry that cannot be used lets the program run.
  // With a window title given, a window of that title open elsewhere counts
  // as another instance too.
  static bool ClaimOnlyInstance(std::string_view program, Entry& held, std::string_view windowTitle = {});

  // The folder of the registry: $NERIVADE_WINDOW_REGISTRY when set, else a
  // folder in $XDG_RUNTIME_DIR, else one under /tmp named after the user.
  static std::string Folder();
  // The file name standing for a title (letters and digits kept, the rest as %XX).
  static std::string EncodeTitle(std::string_view title);
};

}  // namespace platform::process
