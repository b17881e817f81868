/*
 * Reads a resource id header line by line, keeps only "constexpr" definitions, gives each its
 * value, and records where the runs of ids that open at a "_FIRST" name end. ReadResourceIdHeader
 * fills the ids in header order and the run ends. IdsWithPrefixes then picks names by prefix and
 * spreads each run into one entry per id. A value may only use names read on earlier lines,
 * because evaluate sees only the map built so far. A line whose value cannot be read goes to
 * unread and not into that map, so later lines that use its name fail too.
 */
#include "ResourceIdHeaders.h"

#include <cctype>
#include <fstream>
#include <regex>

namespace kfm::test {

namespace {

// A number, an earlier name, or a chain of them joined by "+" and "-".
std::optional<long long> evaluate(const std::string& expression,
                                  const std::map<std::string, long long>& known) {
    // One match is one term: an optional sign, then a name or a run of decimal digits, with the
    // spaces around them taken in.
    static const std::regex term(R"(\s*([+-]?)\s*([A-Za-z_][A-Za-z0-9_]*|[0-9]+)\s*)");
    long long sum = 0;
    bool first = true;
    auto it = std::sregex_iterator(expression.begin(), expression.end(), term);
    std::size_t consumed = 0;
    for (; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // Each match must start where the last one ended, so text between terms fails: in "A * 2"
        // the "2" is found at 4 while 2 characters were used. Every term after the first needs its
        // own sign, so "A B" fails.
        if (static_cast<std::size_t>(m.position(0)) != consumed || (!first && m[1].length() == 0))
            return std::nullopt;
        consumed += static_cast<std::size_t>(m.length(0));
        const std::string word = m[2];
        long long value = 0;
        if (std::isdigit(static_cast<unsigned char>(word.front()))) {
            value = std::stoll(word);
        } else {
            const auto found = known.find(word);
            if (found == known.end())
                return std::nullopt;
            value = found->second;
        }
        // With X known as 100, "X + 5 - 2" sums to 100 + 5 - 2 = 103.
        sum += m[1] == "-" ? -value : value;
        first = false;
    }
    // No term at all, or text left after the last term, gives no value.
    if (first || consumed != expression.size())
        return std::nullopt;
    return sum;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::optional<ResourceIdHeader> ReadResourceIdHeader(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    // The value is everything up to the first ";" that holds no brace. A "//" comment after it is
    // kept as the third group for the "to N" check.
    static const std::regex line(
        R"(^\s*constexpr\s+[A-Za-z_:0-9]+\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([^;{]+);\s*(//.*)?$)");
    static const std::regex toComment(R"(\bto\s+([0-9]+))");
    ResourceIdHeader header;
    std::map<std::string, long long> known;
    std::string pendingRun; // a "_FIRST" still waiting for the count after it
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        const std::string name = m[1];
        const auto value = evaluate(m[2], known);
        if (!value) {
            header.unread.push_back(text);
            continue;
        }
        known[name] = *value;
        header.ids.push_back({name, *value});
        // The count must be the very next constant that has a value. Any other name drops the
        // waiting run without an end. For example, X_FIRST = 200 followed by kTypeCount = 5 ends
        // the run at 200 + 5 - 1 = 204.
        if (!pendingRun.empty()) {
            if (name.front() == 'k' && endsWith(name, "Count"))
                header.runEnds[pendingRun] = known[pendingRun] + *value - 1;
            pendingRun.clear();
        }
        if (endsWith(name, "_FIRST")) {
            std::smatch to;
            const std::string comment = m[3];
            if (std::regex_search(comment, to, toComment))
                header.runEnds[name] = std::stoll(to[1]);
            else
                pendingRun = name;
        }
        if (endsWith(name, "_LAST")) {
            // The five characters cut off are "_LAST". The end is set only when the matching
            // "_FIRST" was read earlier.
            const std::string first = name.substr(0, name.size() - 5) + "_FIRST";
            if (known.count(first))
                header.runEnds[first] = *value;
        }
    }
    return header;
}

std::map<std::string, long long> IdsWithPrefixes(const ResourceIdHeader& header,
                                                 const std::vector<std::string>& prefixes) {
    std::map<std::string, long long> out;
    for (const HeaderId& id : header.ids) {
        bool wanted = false;
        for (const std::string& prefix : prefixes)
            wanted = wanted || id.name.rfind(prefix, 0) == 0;
        // "_LAST" names are always left out. When their "_FIRST" was read, their id comes back as
        // one of the run's "NAME+k" entries.
        if (!wanted || endsWith(id.name, "_LAST"))
            continue;
        out[id.name] = id.value;
        const auto run = header.runEnds.find(id.name);
        if (run == header.runEnds.end())
            continue;
        // A run X_FIRST = 200 that ends at 204 adds "X_FIRST+1" = 201 through "X_FIRST+4" = 204.
        for (long long next = id.value + 1; next <= run->second; ++next)
            out[id.name + "+" + std::to_string(next - id.value)] = next;
    }
    return out;
}

std::string ResourceHeaderPath(const std::string& relative) {
    return std::string(KFM_RESOURCE_SOURCE_DIR) + "/" + relative;
}

} // namespace kfm::test
