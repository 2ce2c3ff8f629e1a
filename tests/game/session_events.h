#pragma once
// Every event of every session object, in the order they were posted ("NAKAMAOBJ_EVENT" with
// the object as its sender), for the session object, lobby and robot tests.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "game/battle/NakamaObj.h"

namespace sessiontest {

struct Event {
    NakamaObj* object;
    int type;
    int code;
    std::string text;
    std::string sender;
};

class EventLog {
public:
    EventLog() {
        engine::NotificationCenter::getInstance()->addObserver(this, kNakamaObjEvent, [this](engine::Ref* ref) {
            auto* o = static_cast<NakamaObj*>(ref);
            events.push_back({o, o->eventType, o->eventCode, o->eventText, o->eventSender});
            if (onEvent) onEvent(events.back());
        });
    }
    ~EventLog() { engine::NotificationCenter::getInstance()->removeAllObservers(this); }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // The events of one object, of one type (0: of every type), from event `from` on (an
    // object's address may be taken again by a later object).
    std::vector<Event> of(const NakamaObj* o, int type = 0, std::size_t from = 0) const {
        std::vector<Event> out;
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].object == o && (type == 0 || events[i].type == type)) out.push_back(events[i]);
        return out;
    }
    bool has(const NakamaObj* o, int type) const { return !of(o, type).empty(); }
    int count(const NakamaObj* o, int type = 0, std::size_t from = 0) const {
        return static_cast<int>(of(o, type, from).size());
    }
    // Events of the type from any object.
    int countOfType(int type) const {
        int n = 0;
        for (const auto& e : events) n += e.type == type;
        return n;
    }

    std::vector<Event> events;
    // Called with each event as it is logged.
    std::function<void(const Event&)> onEvent;
};

}  // namespace sessiontest
