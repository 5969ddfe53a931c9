/*
 * Turns the words of a command line into positional arguments, flags and option values, guided by
 * a syntax table that also yields the usage text. The TArgs constructor records the declared
 * options, sorts the words and then runs the checks on the result. Wrong input throws, so an
 * object that exists has passed them all. The reading methods first compare the request with the
 * declared kinds, which exposes a command that disagrees with its own table.
 */
#include "cli/args.h"

#include <algorithm>
#include <cstdint>

namespace vk::cli {

namespace {

// Decides whether the parser consumes a value for an option. A new kind that takes a value has to
// be added here, or the constructor would reject its options as unknown.
bool TakesValue(TItemKind kind) {
    return kind == TItemKind::Value || kind == TItemKind::Required || kind == TItemKind::Choice ||
           kind == TItemKind::Repeated;
}

// Kinds left out here never reach FDeclared, so a dashed word that matches one of them is an
// unknown option.
bool IsOption(TItemKind kind) {
    return TakesValue(kind) || kind == TItemKind::Flag || kind == TItemKind::Alone;
}

// "--to DIR", "--json": an option as it stands inside its brackets.
std::string OptionText(const TSyntaxItem& option) {
    // Looks at the first character of Placeholder, so the pointer must not be null even for an
    // option without a value.
    return *option.Placeholder ? std::string(option.Name) + " " + option.Placeholder : option.Name;
}

std::string ItemText(const TSyntaxItem& item) {
    const std::string name = item.Name;
    switch (item.Kind) {
    case TItemKind::Argument:
        return name;
    case TItemKind::OptionalArgument:
        return "[" + name + "]";
    case TItemKind::MoreArguments:
        return "[" + name + "...]";
    case TItemKind::OtherForm:
    case TItemKind::Alone:
        return "| " + name;
    case TItemKind::Required:
        return OptionText(item);
    case TItemKind::Repeated:
        return "[" + OptionText(item) + "]...";
    // These three share the bracketed form after the switch. Without a default label, compilers
    // can warn when a new kind is not handled.
    case TItemKind::Flag:
    case TItemKind::Value:
    case TItemKind::Choice:
        break;
    }
    return "[" + OptionText(item) + "]";
}

// "a", "a and b", "a, b and c" (or "a, b or c").
std::string Enumeration(const std::vector<std::string>& words, const std::string& conjunction) {
    std::string text;
    // The test for the first word comes before the one for the last, so a single word gets no
    // conjunction. With three words the prefixes are "", ", " and " and ".
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " " + conjunction + " " : ", ") + words[i];
    return text;
}

// "a|b" is cut at position 1 into "a", then the rest from position 2 is added as "b". A text
// without a bar comes back as one value.
std::vector<std::string> ChoiceValues(const std::string& values) {
    std::vector<std::string> split;
    std::size_t start = 0;
    for (std::size_t bar; (bar = values.find('|', start)) != std::string::npos; start = bar + 1)
        split.push_back(values.substr(start, bar - start));
    split.push_back(values.substr(start));
    return split;
}

} // namespace

std::string SyntaxText(const TSyntax& syntax) {
    std::string text;
    for (std::size_t i = 0; i < syntax.size(); ++i) {
        // Options that exclude each other share one pair of brackets: "[--point P | --all]".
        std::string item = OptionText(syntax[i]);
        std::size_t last = i;
        while (last + 1 < syntax.size() && syntax[last + 1].ExcludesPrevious)
            item += " | " + OptionText(syntax[++last]);
        // A lone item gets the brackets of its kind. In a group the members were joined with
        // OptionText, which adds none, so this one pair encloses them all.
        item = last == i ? ItemText(syntax[i]) : "[" + item + "]";
        text += (i == 0 ? "" : " ") + item;
        // Skips the members already joined: a group at 0 and 1 leaves i at 1, and the loop goes on
        // with 2.
        i = last;
    }
    return text;
}

TArgs::TArgs(const std::vector<std::string>& words, const TSyntax& syntax) {
    for (const TSyntaxItem& item : syntax)
        if (IsOption(item.Kind))
            FDeclared[item.Name] = item.Kind;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A single "-" and an empty word count as positional, and so does everything after "--", a
        // second "--" included.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            FPositional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Thrown before Check runs, so help works even when required arguments are missing.
        if (word == "--help" || word == "-h")
            throw HelpRequest();
        std::string name = word;
        std::string value;
        // Only the first equals sign splits the word: "--to=a=b" gives the name "--to" and the
        // value "a=b".
        const std::size_t eq = word.find('=');
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
        }
        const auto declared = FDeclared.find(name);
        if (declared != FDeclared.end() && TakesValue(declared->second)) {
            if (!inlineValue) {
                if (i + 1 >= words.size())
                    throw UsageError("option " + name + " needs a value");
                // The next word is taken whatever it looks like, so "--to --json" stores "--json"
                // as the value. Advancing i keeps it from being parsed again.
                value = words[++i];
            }
            // Each use is appended, so Values can return them all in order while Value picks the
            // last.
            FValues[name].push_back(value);
        } else if (declared != FDeclared.end() && !inlineValue) {
            FFlags.insert(name);
        } else {
            // A flag written with a value, such as "--json=1", ends up here too.
            throw UsageError("unknown option " + word);
        }
    }
    Check(syntax);
}

// The order decides which message the user sees when several rules are broken.
void TArgs::Check(const TSyntax& syntax) const {
    CheckCount(syntax);
    CheckRequired(syntax);
    CheckExclusions(syntax);
    CheckChoices(syntax);
}

void TArgs::CheckCount(const TSyntax& syntax) const {
    std::size_t min = 0, max = 0;
    bool alone = false;
    for (const TSyntaxItem& item : syntax) {
        min += item.Kind == TItemKind::Argument ? 1 : 0;
        max += item.Kind == TItemKind::Argument || item.Kind == TItemKind::OptionalArgument ? 1 : 0;
        // MoreArguments must follow the other positional items in the syntax, since adding 1 to
        // SIZE_MAX would wrap to 0.
        if (item.Kind == TItemKind::MoreArguments)
            max = SIZE_MAX;
        alone = alone || (item.Kind == TItemKind::Alone && FFlags.count(item.Name));
    }
    // A given Alone option replaces the usual form, so no positional argument is needed or
    // accepted beside it.
    if (alone)
        min = max = 0;
    if (FPositional.size() < min)
        throw UsageError("missing arguments");
    if (FPositional.size() > max)
        throw UsageError("too many arguments");
}

void TArgs::CheckRequired(const TSyntax& syntax) const {
    std::vector<std::string> required;
    for (const TSyntaxItem& item : syntax)
        if (item.Kind == TItemKind::Required)
            required.push_back(item.Name);
    // The names are collected first so that the message lists every required option, even if just
    // one is missing.
    for (const std::string& name : required)
        if (!FValues.count(name))
            throw UsageError(Enumeration(required, "and") + (required.size() == 1 ? " is" : " are") + " required");
}

void TArgs::CheckExclusions(const TSyntax& syntax) const {
    const auto given = [this](const char* name) { return FFlags.count(name) > 0 || FValues.count(name) > 0; };
    // Each option is compared with its direct neighbour, so the order of the table matters. The
    // loop starts at 1 because the first item has no predecessor.
    for (std::size_t i = 1; i < syntax.size(); ++i)
        if (syntax[i].ExcludesPrevious && given(syntax[i - 1].Name) && given(syntax[i].Name))
            throw UsageError(std::string(syntax[i - 1].Name) + " and " + syntax[i].Name + " cannot be given together");
}

// Only the last value counts, so only the last is checked.
void TArgs::CheckChoices(const TSyntax& syntax) const {
    for (const TSyntaxItem& item : syntax) {
        if (item.Kind != TItemKind::Choice || !FValues.count(item.Name))
            continue;
        // The placeholder of a choice serves twice: as usage text and as the list of accepted
        // values.
        const std::vector<std::string> values = ChoiceValues(item.Placeholder);
        if (std::find(values.begin(), values.end(), FValues.at(item.Name).back()) == values.end())
            throw UsageError(std::string(item.Name) + " takes " + Enumeration(values, "or"));
    }
}

// A mismatch is a mistake in the program, not in the user's input, hence logic_error instead of
// UsageError. It is raised whether or not the user gave the option.
void TArgs::Expect(const std::string& name, const std::set<TItemKind>& kinds) const {
    const auto declared = FDeclared.find(name);
    if (declared == FDeclared.end() || !kinds.count(declared->second))
        throw std::logic_error("the command reads " + name + ", which its syntax does not declare so");
}

bool TArgs::Flag(const std::string& name) const {
    Expect(name, {TItemKind::Flag, TItemKind::Alone});
    return FFlags.count(name) > 0;
}

bool TArgs::Has(const std::string& name) const {
    Expect(name, {TItemKind::Value, TItemKind::Required, TItemKind::Choice});
    return FValues.count(name) > 0;
}

// The fallback applies only if the option is absent; "--to=" returns an empty text. For "--to a
// --to b" the result is "b".
std::string TArgs::Value(const std::string& name, const std::string& fallback) const {
    Expect(name, {TItemKind::Value, TItemKind::Required, TItemKind::Choice});
    auto it = FValues.find(name);
    return it == FValues.end() ? fallback : it->second.back();
}

// Accepts repeated options only, and returns an empty list if none was given.
std::vector<std::string> TArgs::Values(const std::string& name) const {
    Expect(name, {TItemKind::Repeated});
    auto it = FValues.find(name);
    return it == FValues.end() ? std::vector<std::string>{} : it->second;
}

} // namespace vk::cli
