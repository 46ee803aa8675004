#pragma once

// Callbacks registered under ids. A round of notify calls the listeners present when it starts, in the
// order they were added, and skips any that an earlier one removed meanwhile (a listener may remove
// itself or others, or add new ones, while it runs).

#include <algorithm>
#include <functional>
#include <vector>

namespace dorvalink {

template <typename... Args>
class ListenerList {
public:
    int add(std::function<void(Args...)> listener)
    {
        const int id = m_nextId++;
        m_listeners.push_back({id, std::move(listener)});
        return id;
    }

    void remove(int id)
    {
        std::erase_if(m_listeners, [id](const Entry& entry) { return entry.id == id; });
    }

    void clear() { m_listeners.clear(); }
    bool isEmpty() const { return m_listeners.empty(); }

    void notify(const Args&... args)
    {
        std::vector<int> ids;
        for (const Entry& entry : m_listeners)
            ids.push_back(entry.id);
        for (int id : ids) {
            const auto found =
                std::find_if(m_listeners.begin(), m_listeners.end(), [id](const Entry& entry) { return entry.id == id; });
            if (found == m_listeners.end())
                continue;
            const auto callback = found->callback; // the entry may go while it runs
            callback(args...);
        }
    }

private:
    struct Entry {
        int id;
        std::function<void(Args...)> callback;
    };
    std::vector<Entry> m_listeners;
    int m_nextId = 1;
};

} // namespace dorvalink
