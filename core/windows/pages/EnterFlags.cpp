/*
 * Holds the addresses of two Enter flags owned elsewhere and lets pages take or clear them. The
 * key hook sets both on Return, and taking one leaves the other as it was. A null address reads as
 * not set.
 */
#include "core/windows/pages/EnterFlags.h"

#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

namespace vantu {

namespace {

std::atomic<std::atomic<int>*> pageFlag{nullptr};
std::atomic<std::atomic<int>*> secondFlag{nullptr};

} // namespace

void UseEnterFlags(std::atomic<int>* page, std::atomic<int>* second)
{
    pageFlag = page;
    secondFlag = second;
}

void ForgetEnterFlags(std::atomic<int>& page, std::atomic<int>& second)
{
    std::atomic<int>* ours = &page;
    // Clears the address just when it is still this owner's, so flags named later by another owner
    // stay in use.
    pageFlag.compare_exchange_strong(ours, nullptr);
    ours = &second;
    secondFlag.compare_exchange_strong(ours, nullptr);
}

bool TakeEnterFlag(EnterFlag which)
{
    std::atomic<int>* flag = which == EnterFlag::Page ? pageFlag.load() : secondFlag.load();
    // Reading and clearing are one atomic step, so one Enter is not taken twice.
    return flag && flag->exchange(0) != 0;
}

void ClearEnterFlags()
{
    if (std::atomic<int>* f = pageFlag.load())
        *f = 0;
    if (std::atomic<int>* f = secondFlag.load())
        *f = 0;
}

int HookEnterFlags(std::atomic<int>& page, std::atomic<int>& second)
{
    UseEnterFlags(&page, &second);
    platform::ui::Application* framework = platform::ui::Application::Instance();
    if (!framework)
        return -1;
    return framework->AddKeyDownHook([&page, &second](int key) {
        if (key == platform::ui::VK_RETURN) {
            page = 1;
            second = 1;
        }
    });
}

} // namespace vantu
