#pragma once

// Events of windows and controls. A signal calls its handlers synchronously,
// in the order they were connected, on the thread that raises it. Handlers
// take the event's arguments; an argument declared as a reference (a cancel
// flag, a key code) is the raiser's own variable, so a handler may change it
// and later handlers and the raiser see the change.
//
// A handler may connect or disconnect handlers, or destroy the signal's
// owner, while the signal is being raised: handlers connected during a raise
// are first called at the next raise, and a handler disconnected during a
// raise is not called any more.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace forms {

namespace detail {
struct SlotState {
    bool active = true;
    virtual ~SlotState() = default;
};
}  // namespace detail

// The link between a signal and one handler. Disconnecting is safe at any
// time, also after the signal is gone.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotState> slot) : m_slot(std::move(slot)) {}

    void disconnect()
    {
        if (auto s = m_slot.lock())
            s->active = false;
        m_slot.reset();
    }
    bool connected() const
    {
        auto s = m_slot.lock();
        return s && s->active;
    }

private:
    std::weak_ptr<detail::SlotState> m_slot;
};

// Disconnects when it goes out of scope.
class ScopedConnection final {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : m_connection(std::move(c)) {}  // NOLINT: implicit by design
    ~ScopedConnection() { m_connection.disconnect(); }
    ScopedConnection(ScopedConnection&& other) noexcept : m_connection(std::exchange(other.m_connection, {})) {}
    ScopedConnection& operator=(ScopedConnection&& other) noexcept
    {
        if (this != &other) {
            m_connection.disconnect();
            m_connection = std::exchange(other.m_connection, {});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    void disconnect() { m_connection.disconnect(); }
    bool connected() const { return m_connection.connected(); }

private:
    Connection m_connection;
};

template <class... Args>
class Signal final {
public:
    using Handler = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Handler handler)
    {
        std::erase_if(m_slots, [](const auto& s) { return !s->active; });
        auto slot = std::make_shared<Slot>(std::move(handler));
        m_slots.push_back(slot);
        return Connection(slot);
    }

    // Raises the event. The argument list is walked on a copy, so that a
    // handler may change the connections or destroy the owner.
    void emit(Args... args) const
    {
        if (m_slots.empty())
            return;
        const auto slots = m_slots;
        for (const auto& s : slots)
            if (s->active)
                s->handler(args...);
    }
    void operator()(Args... args) const { emit(args...); }

    std::size_t handlerCount() const
    {
        std::size_t n = 0;
        for (const auto& s : m_slots)
            n += s->active ? 1 : 0;
        return n;
    }
    void disconnectAll()
    {
        for (const auto& s : m_slots)
            s->active = false;
        m_slots.clear();
    }

private:
    struct Slot final : detail::SlotState {
        explicit Slot(Handler h) : handler(std::move(h)) {}
        Handler handler;
    };
    std::vector<std::shared_ptr<Slot>> m_slots;
};

}  // namespace forms
