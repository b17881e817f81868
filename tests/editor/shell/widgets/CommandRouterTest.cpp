// Command routing by ranges of ids: a later registration takes over the ids it covers and leaves
// the rest of an earlier range routed as before.

#include "CommandRouter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kfm::ui::CmdUI;
using kfm::ui::CommandRouter;

// One registration: the handler named by `name` is routed to every id from `first` to `last`,
// inclusive.
struct Registration {
    UINT first;
    UINT last;
    char name;
};

// The name of the handler that runs each id, '-' where none does.
std::string runners(const std::vector<Registration>& registrations, const std::vector<UINT>& ids) {
    kfm::test::ensureGuiApplication();
    CommandRouter router;
    std::string ran;
    for (const Registration& r : registrations)
        router.Route(
            r.first, r.last, [&ran, name = r.name](UINT) { ran += name; },
            [](CmdUI& ui) { ui.Enable(); });
    std::string result;
    for (const UINT id : ids) {
        ran.clear();
        // Execute must report a run exactly where IsRouted says the id is routed; where it ran,
        // `ran` holds the name of each handler that ran, so two handlers on one id would make the
        // result too long.
        const bool executed = router.Execute(id);
        EXPECT_EQ(executed, router.IsRouted(id)) << id;
        result += executed ? ran : "-";
    }
    return result;
}

TEST(CommandRouterTest, LaterRangesTakeOverTheIdsTheyCover) {
    const std::vector<UINT> ids = {9, 10, 11, 14, 15, 16, 19, 20, 21};
    struct Case {
        const char* name;
        std::vector<Registration> registrations;
        const char* expected;
    };
    // Each expected string has one character per id in `ids`, in order. For "over the head of
    // one", 'b' over 5..14 takes 9, 10, 11 and 14; 15 to 20 stay 'a' and 21 is unrouted:
    // "bbbbaaaa-". A range whose first id is above its last routes nothing.
    const Case cases[] = {
        {"one range", {{10, 20, 'a'}}, "-aaaaaaa-"},
        {"single ids", {{10, 10, 'a'}, {20, 20, 'b'}}, "-a-----b-"},
        {"inside an earlier range", {{10, 20, 'a'}, {14, 16, 'b'}}, "-aabbbaa-"},
        {"over the head of one", {{10, 20, 'a'}, {5, 14, 'b'}}, "bbbbaaaa-"},
        {"over the tail of one", {{10, 20, 'a'}, {16, 30, 'b'}}, "-aaaabbbb"},
        {"over a whole one", {{14, 16, 'a'}, {10, 20, 'b'}}, "-bbbbbbb-"},
        {"over two and the gap", {{10, 11, 'a'}, {19, 20, 'b'}, {11, 19, 'c'}}, "-acccccb-"},
        {"one id out of a range", {{10, 20, 'a'}, {15, 15, 'b'}}, "-aaabaaa-"},
        {"a range again", {{10, 20, 'a'}, {10, 20, 'b'}}, "-bbbbbbb-"},
        {"backwards: nothing", {{20, 10, 'a'}}, "---------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runners(c.registrations, ids), c.expected);
    }
}

} // namespace
