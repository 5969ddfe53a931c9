#include "cli/args.h"

namespace vk::cli {

TArgs::TArgs(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
             const std::set<std::string>& flags) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            FPositional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h")
            throw HelpRequest();
        std::string name = word;
        std::string value;
        const std::size_t eq = word.find('=');
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
        }
        if (valueOptions.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= words.size())
                    throw UsageError("option " + name + " needs a value");
                value = words[++i];
            }
            FValues[name].push_back(value);
        } else if (flags.count(name) && !inlineValue) {
            FFlags.insert(name);
        } else {
            throw UsageError("unknown option " + word);
        }
    }
}

std::string TArgs::Value(const std::string& name, const std::string& fallback) const {
    auto it = FValues.find(name);
    return it == FValues.end() ? fallback : it->second.back();
}

std::vector<std::string> TArgs::Values(const std::string& name) const {
    auto it = FValues.find(name);
    return it == FValues.end() ? std::vector<std::string>{} : it->second;
}

void TArgs::ExpectPositional(std::size_t min, std::size_t max) const {
    if (FPositional.size() < min)
        throw UsageError("missing arguments");
    if (FPositional.size() > max)
        throw UsageError("too many arguments");
}

} // namespace vk::cli
