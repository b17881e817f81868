#pragma once
// Which shared objects the test process has mapped, for tests of what a fresh process loads.

#include <link.h>

#include <string_view>

namespace kfm::test {

// True when a shared object whose path holds namePart is mapped into the process.
inline bool isMapped(std::string_view namePart) {
    struct Search {
        std::string_view part;
        bool found;
    } search{namePart, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::string_view(info->dlpi_name).find(s->part) !=
                                       std::string_view::npos)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

} // namespace kfm::test
