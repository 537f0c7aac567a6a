#pragma once
// The two Enter-key flags as the pages see them. The program owns the flags
// (Vantu's application object, the sub-bottom program's configuration file
// manager) and tells the pages where they are; every Enter key-down in any
// window of the program sets both. The settings pages and the set-up pages
// take the first flag, the pages with an exchange of their own the second.
// Until the program names its flags, both read as not set.

#include <atomic>

namespace vantu {

enum class EnterFlag { Page, Second };

// Where the flags live; null leaves a flag unset for good.
void UseEnterFlags(std::atomic<int>* page, std::atomic<int>* second);
// True when the flag was set; it is cleared.
bool TakeEnterFlag(EnterFlag which);
// Clears both (a page edit gained the focus: an Enter pressed elsewhere must
// not commit the first keystroke typed into it).
void ClearEnterFlags();

// Forgets the flags when they are still these (their owner is ending), so
// no page reads or clears them after they are gone.
void ForgetEnterFlags(std::atomic<int>& page, std::atomic<int>& second);

// Names the flags and adds the framework key hook that sets both on every
// Enter key-down; returns the hook's cookie for RemoveKeyDownHook, or -1
// when there is no framework application.
int HookEnterFlags(std::atomic<int>& page, std::atomic<int>& second);

} // namespace vantu
