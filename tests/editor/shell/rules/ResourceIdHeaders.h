#pragma once
// The ids a resource id header names, read from its text the way a reader of the header counts
// them: "constexpr <type> NAME = <value>;" lines whose value is a number, an earlier name, or a
// sum or difference of those. A name ending in "_FIRST" opens a run of ids that ends at the
// number of a "to N" comment beside it, at the sibling "..._LAST", or after the count that the
// next constant of the header gives ("kTypeCount"); without any of them it names one id (a
// "first frame" label).

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kfm::test {

struct HeaderId {
    std::string name;
    long long value = 0;
};

struct ResourceIdHeader {
    // In the header's order.
    std::vector<HeaderId> ids;
    // The last id of each run, by the name of its first id; no entry when the header gives
    // neither an end nor a count for it.
    std::map<std::string, long long> runEnds;
    // Lines that look like ids but whose value could not be read.
    std::vector<std::string> unread;
};

std::optional<ResourceIdHeader> ReadResourceIdHeader(const std::string& path);

// Every id of the names that start with one of the prefixes, runs spread out, by name (a run's
// later ids named "NAME+k").
std::map<std::string, long long> IdsWithPrefixes(const ResourceIdHeader& header,
                                                 const std::vector<std::string>& prefixes);

// A header of the resources folder of the source tree.
std::string ResourceHeaderPath(const std::string& relative);

} // namespace kfm::test
