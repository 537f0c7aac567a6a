#pragma once
// Settings records that count their changes, shared between the thread that
// owns them and the pages and threads that poll them: a poller keeps a copy
// and is handed the record again only when the count has moved. The caller
// holds the owner's lock.

namespace nerivade {

// Copies `current` into `copy` when the copy's change count is not the
// current one; 1 when it did, 0 when the copy was up to date.
template <class Settings>
int CopyIfChanged(const Settings& current, Settings& copy)
{
    if (copy.ChangeCount == current.ChangeCount)
        return 0;
    copy = current;
    return 1;
}

// Takes `incoming` as the current record, one change on from the count the
// current record had (whatever count the incoming copy carries).
template <class Settings>
void TakeAsChange(Settings& current, const Settings& incoming)
{
    const auto count = current.ChangeCount;
    current = incoming;
    current.ChangeCount = count + 1;
}

} // namespace nerivade
