/*
 * Keeps an owner id and a nesting depth beside a recursive mutex, which let Unlock check its
 * caller.
 */
#include "navigation/NavigationLock.h"

#include "platform/process/MessageBox.h"

namespace nerivade {

void NavigationLock::Lock() {
    mutex_.lock();
    owner_.store(std::this_thread::get_id());
    ++depth_;
    ++holds_;
}

void NavigationLock::Unlock() {
    if (owner_.load() != std::this_thread::get_id() || depth_ == 0) {
        platform::process::MessageBox(errorText_, "Lock Error",
                                      platform::process::MB_OK | platform::process::MB_ICONERROR);
        return;
    }
    --holds_;
    // Cleared before the mutex is released, or it could wipe the next owner's id.
    if (--depth_ == 0) owner_.store(std::thread::id());
    mutex_.unlock();
}

}  // namespace nerivade
