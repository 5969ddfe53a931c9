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

// The words after the command name: options ("--name VALUE", "--name=VALUE", flags) and
// positional arguments. What a command accepts is declared up front, so an unknown option is
// an error rather than a silent no-op.
class TArgs {
public:
    TArgs(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
          const std::set<std::string>& flags);

    bool Help() const { return FHelp; }
    const std::vector<std::string>& Positional() const { return FPositional; }
    bool Flag(const std::string& name) const { return FFlags.count(name) > 0; }
    bool Has(const std::string& name) const { return FValues.count(name) > 0; }
    // The last value given, or `fallback`.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> Values(const std::string& name) const;

    // Throws a usage error unless the count of positional arguments lies in [min, max].
    void ExpectPositional(std::size_t min, std::size_t max) const;

private:
    bool FHelp = false;
    std::vector<std::string> FPositional;
    std::set<std::string> FFlags;
    std::map<std::string, std::vector<std::string>> FValues;
};

} // namespace vk::cli
