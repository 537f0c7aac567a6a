#pragma once
// What a control sheet's timer does for one of its pages: the page's own
// SheetTick when it has one, a DoIOHandler page's Poll, else its Refresh.

#include "core/windows/pages/DoIOHandler.h"

#include <functional>
#include <type_traits>

namespace vantu {

template <class Page>
std::function<void()> SheetTickOf(Page* p)
{
    if constexpr (requires { p->SheetTick(); })
        return [p] { p->SheetTick(); };
    else if constexpr (std::is_base_of_v<DoIOHandler, Page>)
        return [p] { p->Poll(); };
    else
        return [p] { p->Refresh(); };
}

} // namespace vantu
