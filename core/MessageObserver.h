#pragma once
// A consumer of the messages of a hub (MessageProcessor). The hub's thread
// calls the three operations for every message, in three passes over all
// observers in registration order:
//   PreviewMessage  the message as posted (possibly in compact form);
//   ProcessMessage  the full form; may change fields of the block in place;
//   OnMessage       the completed full form; the main handler of most observers.
// The message is null for the idle call (source -1, value 0) that an idle hub
// makes about every 50 ms. No observer keeps, resizes or frees the block: it
// copies what it needs. The three run on the hub's thread, so an observer
// guards data it shares with other threads by its own lock. Observers tell
// producers apart by the source code (core/MessageTypes.h).

namespace nerivade {

struct SonarMessage;

class MessageObserver {
public:
    virtual ~MessageObserver() = default;

    virtual void PreviewMessage(SonarMessage* message, int source, int value);
    virtual void ProcessMessage(SonarMessage* message, int source, int value);
    virtual void OnMessage(SonarMessage* message, int source, int value);
};

inline void MessageObserver::PreviewMessage(SonarMessage*, int, int) {}
inline void MessageObserver::ProcessMessage(SonarMessage*, int, int) {}
inline void MessageObserver::OnMessage(SonarMessage*, int, int) {}

} // namespace nerivade
