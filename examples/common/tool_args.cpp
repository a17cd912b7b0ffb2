// SPDX-License-Identifier: MIT
#include "tool_args.h"

#include <morva/core/kernel.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tool {

namespace {

// strtol and strtod skip leading blanks and take "inf", "nan" and hex
// floats; a tool's numbers are plain decimals.
bool plain_number_start(const char* text, bool allow_point)
{
    // One sign is skipped, so "-5" and "+.5" pass. " 5", "--5", "inf" and "" fail, the last
    // because its first character is the terminator.
    const char c = text[0] == '-' || text[0] == '+' ? text[1] : text[0];
    return isdigit(static_cast<unsigned char>(c)) || (allow_point && c == '.');
}

// %g keeps six significant digits, so 1000000 is shown as "1e+06".
std::string shown(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

// errno is cleared first so that only an ERANGE from this strtol counts. A nonzero *end means
// trailing text, as in "12abc". Both bounds are inclusive, and out is written only on success.
bool parse_long(const char* text, long lo, long hi, long& out)
{
    if (!text || !plain_number_start(text, false))
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// strpbrk refuses hex floats such as "0x1p3" wherever an x or p appears; exponents with e still
// pass.
bool parse_double(const char* text, double lo, double hi, double& out)
{
    if (!text || !plain_number_start(text, true) || strpbrk(text, "xXpP"))
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = strtod(text, &end);
    if (errno || *end || !std::isfinite(v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Splits at the first 'x': "640x480" gives 640 and 480, while "640x480x2" fails on "480x2". Width
// and height are written only when both sides pass.
bool parse_size(const char* text, int lo, int hi, int& width, int& height)
{
    const char* x = text ? strchr(text, 'x') : nullptr;
    if (!x)
        return false;
    long w = 0, h = 0;
    const std::string first(text, x);
    if (!parse_long(first.c_str(), lo, hi, w) || !parse_long(x + 1, lo, hi, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

Args::Args(const char* program, const char* synopsis, const char* about)
    : m_program(program), m_synopsis(synopsis), m_about(about)
{
}

Args& Args::add(Option option)
{
    m_options.push_back(std::move(option));
    return *this;
}

Args& Args::flag(const char* name, bool& target, const char* help)
{
    // Flags have an empty value name, and parse calls their reader with nullptr, which this one
    // ignores.
    return add({name, "", help, "", [&target](const char*) { return target = true; }});
}

Args& Args::text(const char* name, const char* value_name, std::string& target, const char* help)
{
    // The default shown is the target's value now, or "none" when it is empty. The lambda holds
    // the target by reference, so it must outlive parse().
    return add({name, value_name, help, target.empty() ? "none" : target, [&target](const char* v) {
                    target = v;
                    return true;
                }});
}

Args& Args::integer(const char* name, const char* value_name, long& target, long lo, long hi,
                    const char* help)
{
    add({name, value_name, help, std::to_string(target),
         [&target, lo, hi](const char* v) { return parse_long(v, lo, hi, target); }});
    return expect("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
}

Args& Args::integer(const char* name, const char* value_name, int& target, int lo, int hi, const char* help)
{
    // The int is read as a long inside int bounds, so the cast cannot overflow.
    add({name, value_name, help, std::to_string(target), [&target, lo, hi](const char* v) {
             long value = 0;
             if (!parse_long(v, lo, hi, value))
                 return false;
             target = static_cast<int>(value);
             return true;
         }});
    return expect("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
}

Args& Args::number(const char* name, const char* value_name, double& target, double lo, double hi,
                   const char* help)
{
    add({name, value_name, help, shown(target),
         [&target, lo, hi](const char* v) { return parse_double(v, lo, hi, target); }});
    return expect("a number from " + shown(lo) + " to " + shown(hi));
}

Args& Args::size(const char* name, int& width, int& height, int lo, int hi, const char* help)
{
    add({name, "WxH", help, std::to_string(width) + "x" + std::to_string(height),
         [&width, &height, lo, hi](const char* v) { return parse_size(v, lo, hi, width, height); }});
    return expect("WxH, each side from " + std::to_string(lo) + " to " + std::to_string(hi));
}

Args& Args::choice(const char* name, std::string& target,
                   const std::vector<std::pair<const char*, const char*>>& choices, const char* help)
{
    // Builds "fast|slow" from {{"fast","f"},{"slow","s"}}. current is the command-line name whose
    // value equals the target now; with no match it stays empty and usage() shows "none".
    std::string names;
    std::string current;
    for (const auto& c : choices) {
        names += names.empty() ? c.first : std::string("|") + c.first;
        if (target == c.second)
            current = c.first;
    }
    // The vector is copied into the reader, but its const char* strings must outlive parse().
    add({name, names, help, current, [&target, choices](const char* v) {
             for (const auto& c : choices) {
                 if (!strcmp(v, c.first)) {
                     target = c.second;
                     return true;
                 }
             }
             return false;
         }});
    return expect("one of " + names);
}

Args& Args::custom(const char* name, const char* value_name, std::function<bool(const char*)> read,
                   const char* help, const char* default_text)
{
    // No expected text is set, so a refusal names the value name instead.
    return add({name, value_name, help, default_text ? default_text : "", std::move(read)});
}

Args& Args::operand(const char* name, std::string& target, const char* help)
{
    m_operand_name = name;
    m_operand_help = help;
    // A second call replaces the first operand.
    m_operand = &target;
    return *this;
}

// Must follow an add: it labels the last option, and back() needs one.
Args& Args::expect(const std::string& what)
{
    m_options.back().expected = what;
    return *this;
}

Args& Args::shown_default(const char* text)
{
    if (!m_options.empty())
        m_options.back().shown_default = text;
    return *this;
}

bool Args::given(const char* name) const
{
    // The first option with this name answers; an unknown name gives false.
    for (const Option& o : m_options) {
        if (o.name == name)
            return o.given;
    }
    return false;
}

std::string Args::usage() const
{
    // Rows are padded to the longest left column plus two spaces; with "--size WxH" the longest,
    // "--help" gets 10 - 6 + 2 = 6 spaces. Flags always read "(default: off)".
    std::string out = std::string("usage: ") + m_program + " " + m_synopsis + "\n" + m_about + "\n\n";
    std::vector<std::pair<std::string, std::string>> rows;
    if (m_operand)
        rows.emplace_back(m_operand_name, m_operand_help);
    for (const Option& o : m_options) {
        std::string left = o.name + (o.value_name.empty() ? "" : " " + o.value_name);
        std::string right = o.help;
        if (o.value_name.empty())
            right += " (default: off)";
        else
            right += " (default: " + (o.shown_default.empty() ? std::string("none") : o.shown_default) + ")";
        rows.emplace_back(left, right);
    }
    rows.emplace_back("--help", "print this help and exit");
    rows.emplace_back("--version", "print the engine version and exit");
    size_t width = 0;
    for (const auto& r : rows)
        width = r.first.size() > width ? r.first.size() : width;
    out += "options:\n";
    for (const auto& r : rows)
        out += "  " + r.first + std::string(width - r.first.size() + 2, ' ') + r.second + "\n";
    out += "\nexit status: 0 success, 1 the check failed or the input was bad, 2 usage error\n";
    return out;
}

int Args::refuse(const std::string& message) const
{
    fprintf(stderr, "%s: %s\n", m_program, message.c_str());
    fprintf(stderr, "Try '%s --help' for more information.\n", m_program);
    return EXIT_USAGE;
}

int Args::parse(int argc, const char* const* argv)
{
    bool operand_seen = false;
    // This first pass makes --help and --version win wherever they stand, even after an unknown
    // option.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            fputs(usage().c_str(), stdout);
            return EXIT_OK;
        }
        if (!strcmp(arg, "--version")) {
            morva::Kernel* k = morva::Kernel::get();
            printf("%s (morva %d.%d.%d)\n", m_program, k->get_version_major(), k->get_version_minor(),
                   k->get_version_patch());
            return EXIT_OK;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Anything not starting with '-', and a lone "-", is the operand; a second one is refused.
        if (arg[0] != '-' || !arg[1]) {
            if (!m_operand || operand_seen)
                return refuse(std::string("unexpected argument: ") + arg);
            *m_operand = arg;
            operand_seen = true;
            continue;
        }
        Option* option = nullptr;
        // There is no break, so if names repeat, the last option added wins.
        for (Option& o : m_options) {
            if (o.name == arg)
                option = &o;
        }
        if (!option)
            return refuse(std::string("unknown option: ") + arg);
        option->given = true;
        if (option->value_name.empty()) {
            // A flag's reader result is ignored.
            option->read(nullptr);
            continue;
        }
        if (i + 1 >= argc)
            return refuse(option->name + " needs a value (" + option->value_name + ")");
        // The next argument is taken as the value even when it starts with '-', as in "--offset
        // -3".
        const char* value = argv[++i];
        // The built-in readers leave the target untouched when they refuse.
        if (!option->read(value))
            return refuse(std::string("bad value for ") + option->name + ": '" + value + "' (expected " +
                          (option->expected.empty() ? option->value_name : option->expected) + ")");
    }
    if (m_operand && !operand_seen)
        return refuse("missing " + m_operand_name);
    // -1 tells the caller to go on with the run.
    return -1;
}

} // namespace tool
