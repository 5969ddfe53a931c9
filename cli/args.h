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

// What one item of a command's syntax is, and how --help shows it.
enum class TItemKind {
    Argument,         // ARCHIVE: a positional argument that must be given
    OptionalArgument, // [POINT]
    MoreArguments,    // [NAME...]: any number of positional arguments
    OtherForm,        // | ARCHIVE off: another way to call the command, only shown
    Flag,             // [--json]
    Value,            // [--version A.B.C.D]: the last one given counts
    Required,         // --to DIR: a value that must be given
    Choice,           // [--compare hash|date]: a value that must be one of those shown
    Repeated,         // [--mask MASK]...: every one given counts
    Alone,            // | --list: a flag that makes the whole command line, without arguments
};

// One item of a command's syntax: a positional argument or an option.
struct TSyntaxItem {
    TItemKind Kind;
    const char* Name;             // "ARCHIVE", "--to"
    const char* Placeholder = ""; // what --help calls an option's value: "DIR", "hash|date"
    bool ExcludesPrevious = false;
};

// Everything a command takes, in the order --help shows it. The parser, --help and the manual
// page are all made from it.
using TSyntax = std::vector<TSyntaxItem>;

constexpr TSyntaxItem Arg(const char* name) {
    return {TItemKind::Argument, name};
}
constexpr TSyntaxItem OptionalArg(const char* name) {
    return {TItemKind::OptionalArgument, name};
}
constexpr TSyntaxItem MoreArgs(const char* name) {
    return {TItemKind::MoreArguments, name};
}
constexpr TSyntaxItem OtherForm(const char* words) {
    return {TItemKind::OtherForm, words};
}
constexpr TSyntaxItem Flag(const char* name) {
    return {TItemKind::Flag, name};
}
constexpr TSyntaxItem Value(const char* name, const char* placeholder) {
    return {TItemKind::Value, name, placeholder};
}
constexpr TSyntaxItem Required(const char* name, const char* placeholder) {
    return {TItemKind::Required, name, placeholder};
}
// `values` are the accepted values between bars: "skip|overwrite|newer".
constexpr TSyntaxItem Choice(const char* name, const char* values) {
    return {TItemKind::Choice, name, values};
}
constexpr TSyntaxItem Repeated(const char* name, const char* placeholder) {
    return {TItemKind::Repeated, name, placeholder};
}
constexpr TSyntaxItem Alone(const char* name) {
    return {TItemKind::Alone, name};
}
// An option that cannot be given with the one before it; --help shows the two as one choice.
constexpr TSyntaxItem OrInstead(TSyntaxItem option) {
    option.ExcludesPrevious = true;
    return option;
}

// The syntax as --help shows it: "ARCHIVE POINT --to DIR [--no-paths] ... [NAME...]".
std::string SyntaxText(const TSyntax& syntax);

// The words after the command name, read by the command's syntax as getopt-style tools do:
// options ("--name VALUE", "--name=VALUE", flags) and positional arguments in any order; "--" ends
// the options, and a value option takes the next word whatever it is. An option the syntax does
// not declare is an error rather than a silent no-op. --help or -h in an option's place throws
// HelpRequest; every other mistake throws UsageError: first what the words are (unknown option,
// missing value), then how many arguments, required options, options given together that exclude
// each other, and values outside a choice.
class TArgs {
public:
    TArgs(const std::vector<std::string>& words, const TSyntax& syntax);

    const std::vector<std::string>& Positional() const { return FPositional; }
    // The accessors take declared names only (Flag() a flag, Has() and Value() an option with one
    // value, Values() a repeated one) and throw std::logic_error for any other: a misspelt name
    // fails the first time it is read instead of reading as never given.
    bool Flag(const std::string& name) const;
    bool Has(const std::string& name) const;
    // The last value given, or `fallback`.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> Values(const std::string& name) const;

private:
    void Check(const TSyntax& syntax) const;
    void CheckCount(const TSyntax& syntax) const;
    void CheckRequired(const TSyntax& syntax) const;
    void CheckExclusions(const TSyntax& syntax) const;
    void CheckChoices(const TSyntax& syntax) const;
    void Expect(const std::string& name, const std::set<TItemKind>& kinds) const;

    std::vector<std::string> FPositional;
    std::set<std::string> FFlags;
    std::map<std::string, std::vector<std::string>> FValues;
    std::map<std::string, TItemKind> FDeclared;
};

} // namespace vk::cli
