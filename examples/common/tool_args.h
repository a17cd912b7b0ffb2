// SPDX-License-Identifier: MIT
#pragma once

// The command line of the morva-* tools: one parser, so that every tool
// answers --help and --version, refuses what it does not understand and
// exits with the same statuses.

#include <functional>
#include <string>
#include <vector>

namespace tool {

// The exit statuses of every tool, listed in each --help.
enum ExitStatus {
    EXIT_OK = 0,
    EXIT_FAILED = 1, // the check failed, or the input (a file, the display) was bad
    EXIT_USAGE = 2,  // the command line was not understood
};

// Strict readers: the whole text must be the value, inside [lo, hi].
bool parse_long(const char* text, long lo, long hi, long& out);
bool parse_double(const char* text, double lo, double hi, double& out);
// "WxH", each side inside [lo, hi].
bool parse_size(const char* text, int lo, int hi, int& width, int& height);

class Args {
public:
    // `synopsis` follows the program name on the usage line; `about` is a
    // paragraph under it.
    Args(const char* program, const char* synopsis, const char* about);

    // Each adds one option; the default shown by --help is the target's
    // value at this call unless `shown_default` below replaces it.
    Args& flag(const char* name, bool& target, const char* help);
    Args& text(const char* name, const char* value_name, std::string& target, const char* help);
    Args& integer(const char* name, const char* value_name, long& target, long lo, long hi, const char* help);
    Args& integer(const char* name, const char* value_name, int& target, int lo, int hi, const char* help);
    Args& number(const char* name, const char* value_name, double& target, double lo, double hi,
                 const char* help);
    Args& size(const char* name, int& width, int& height, int lo, int hi, const char* help);
    // One of `choices` (value on the command line, what the target gets).
    Args& choice(const char* name, std::string& target,
                 const std::vector<std::pair<const char*, const char*>>& choices, const char* help);
    // A value read by `read`, which returns false to refuse it.
    Args& custom(const char* name, const char* value_name, std::function<bool(const char*)> read,
                 const char* help, const char* shown_default);
    // The one operand the tool takes (a file); required.
    Args& operand(const char* name, std::string& target, const char* help);
    // Replaces the default --help shows for the option added last.
    Args& shown_default(const char* text);

    // -1: go on. Otherwise the status to exit with: EXIT_OK after --help or
    // --version (printed on stdout), EXIT_USAGE after a message on stderr
    // naming the argument that was not understood.
    int parse(int argc, const char* const* argv);
    int parse(int argc, char** argv) { return parse(argc, const_cast<const char* const*>(argv)); }

    // True when the option was on the command line.
    bool given(const char* name) const;

    std::string usage() const;
    const char* program() const { return m_program; }

    // Reports a bad combination found after parse(): message on stderr,
    // returns EXIT_USAGE.
    int refuse(const std::string& message) const;

private:
    struct Option {
        Option(const char* name_, const std::string& value_name_, const char* help_, const std::string& shown,
               std::function<bool(const char*)> read_)
            : name(name_), value_name(value_name_), help(help_), shown_default(shown), read(std::move(read_))
        {
        }
        std::string name;
        std::string value_name; // empty: a flag
        std::string help;
        std::string shown_default;
        std::function<bool(const char*)> read;
        bool given = false;
        std::string expected; // what a refusal says the value should be
    };
    Args& add(Option option);
    Args& expect(const std::string& what);

    const char* m_program;
    std::string m_synopsis;
    std::string m_about;
    std::vector<Option> m_options;
    std::string m_operand_name;
    std::string m_operand_help;
    std::string* m_operand = nullptr;
};

} // namespace tool
