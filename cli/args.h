#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vk::cli {

// A mistake in the command line; the tool answers it with the command's usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --help or -h where an option may stand: the tool answers with the command's usage.
class HelpRequest : public std::runtime_error {
public:
    HelpRequest() : std::runtime_error("help") {}
};

// The words after the command name, read as getopt-style tools do: options ("--name VALUE",
// "--name=VALUE", flags) and positional arguments in any order; "--" ends the options, and a
// value option takes the next word whatever it is. What a command accepts is declared up
// front, so an unknown option is an error rather than a silent no-op. --help or -h in an
// option's place throws HelpRequest.
class TArgs {
public:
    TArgs(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
          const std::set<std::string>& flags);

    const std::vector<std::string>& Positional() const { return FPositional; }
    bool Flag(const std::string& name) const { return FFlags.count(name) > 0; }
    bool Has(const std::string& name) const { return FValues.count(name) > 0; }
    // The last value given, or `fallback`.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> Values(const std::string& name) const;

    // Throws a usage error unless the count of positional arguments lies in [min, max].
    void ExpectPositional(std::size_t min, std::size_t max) const;

private:
    std::vector<std::string> FPositional;
    std::set<std::string> FFlags;
    std::map<std::string, std::vector<std::string>> FValues;
};

} // namespace vk::cli
