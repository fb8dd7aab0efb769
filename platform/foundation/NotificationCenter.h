#pragma once
// Named notifications delivered synchronously on the posting thread to every
// observer registered for that name (or for every name) and for that sender
// (or for any sender). Observers are identified by an owner pointer so one
// call removes all of an object's registrations.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat::ns
{
struct Notification
{
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::any> userInfo;
};

class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    // An empty `name` observes every name; a null `object` observes every sender.
    uint64_t addObserver(const void* owner, const std::string& name, const void* object, Handler handler);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);
    void post(const std::string& name, const void* object = nullptr, std::map<std::string, std::any> userInfo = {});
    size_t observerCount() const;

private:
    struct Entry
    {
        uint64_t id;
        const void* owner;
        std::string name;
        const void* object;
        Handler handler;
    };
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    uint64_t m_NextId = 1;
};
} // namespace plat::ns
