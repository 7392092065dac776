#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace devicelib {

// Maps the 32-bit service handles that AMDeviceStartService hands out to what
// AFCConnectionOpen needs to open a connection on them. A handle is taken by
// the first open, as a started service is one socket that one connection owns.
// Thread-safe.
template <typename Service>
class ServiceHandleTable {
public:
    // A new non-zero handle for service.
    std::uint32_t add(Service service)
    {
        std::lock_guard lock(mutex_);
        do {
            ++last_;
        } while (last_ == 0 || services_.count(last_) != 0);
        services_.emplace(last_, std::move(service));
        return last_;
    }

    // The service of handle, removed from the table; empty for an unknown
    // handle or one already taken.
    std::optional<Service> take(std::uint32_t handle)
    {
        std::lock_guard lock(mutex_);
        auto found = services_.find(handle);
        if (found == services_.end())
            return std::nullopt;
        std::optional<Service> service(std::move(found->second));
        services_.erase(found);
        return service;
    }

private:
    std::mutex mutex_;
    std::uint32_t last_ = 0;
    std::map<std::uint32_t, Service> services_;
};

} // namespace devicelib
