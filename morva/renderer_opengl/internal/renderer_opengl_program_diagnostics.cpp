// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/renderer_opengl_program_diagnostics.h>

#include <morva/shading/gpu_program_data.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace morva {

namespace {

// A source line longer than this is quoted up to here: the excerpt is for
// reading, and one minified line must not swamp the log.
constexpr size_t kMaxQuotedLineLength = 160;
// Far beyond any real source; keeps a hostile number from overflowing.
constexpr int kMaxLineNumber = 100000000;

// Walks one log line from left to right. take and number move the position only when they match,
// so the parse_* functions chain them with && and give up at the first miss; a failed step leaves
// the position where it was.
class Cursor {
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    void skip_blanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }

    bool take(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    // A decimal number; false (and nothing consumed) when there is none.
    bool number(int* value)
    {
        size_t at = m_at;
        long long n = 0;
        while (at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[at]))) {
            // Saturates at kMaxLineNumber + 1, so a run like 999999999999 stops growing at
            // 100000001 instead of overflowing. That value is above any line count
            // shader_source_excerpt accepts, so the line is skipped there.
            n = std::min<long long>(n * 10 + (m_text[at] - '0'), kMaxLineNumber + 1LL);
            ++at;
        }
        if (at == m_at)
            return false;
        m_at = at;
        *value = static_cast<int>(n);
        return true;
    }

    std::string_view rest() const { return m_text.substr(m_at); }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// Only the text is lowercased, so word must be given in lower case. An empty word matches at once,
// and a word longer than the text never matches.
bool contains_ignoring_case(std::string_view text, const char* word)
{
    const size_t size = std::strlen(word);
    for (size_t i = 0; i + size <= text.size(); ++i) {
        size_t j = 0;
        while (j < size && std::tolower(static_cast<unsigned char>(text[i + j])) == word[j])
            ++j;
        if (j == size)
            return true;
    }
    return false;
}

bool contains_error_word(std::string_view text) { return contains_ignoring_case(text, "error"); }

// "0:12(5): error: ..."
bool parse_mesa_form(std::string_view line, int* number)
{
    Cursor c(line);
    c.skip_blanks();
    int source = 0, column = 0;
    if (!c.number(&source) || !c.take(":") || !c.number(number) || !c.take("(") || !c.number(&column) ||
        !c.take("):"))
        return false;
    // Only the 16 characters after "):" are searched, so the entry's own tag must carry the word;
    // an "error" further on in a warning's message does not count.
    return contains_error_word(c.rest().substr(0, 16));
}

// "ERROR: 0:12: ..."
bool parse_error_prefix_form(std::string_view line, int* number)
{
    Cursor c(line);
    c.skip_blanks();
    int source = 0;
    if (!c.take("ERROR:"))
        return false;
    c.skip_blanks();
    // The case-sensitive ERROR: prefix already marks an error, so no word check follows. The first
    // number is the source index and is ignored.
    return c.number(&source) && c.take(":") && c.number(number) && c.take(":");
}

// "0(12) : error C0000: ..."
bool parse_parenthesis_form(std::string_view line, int* number)
{
    Cursor c(line);
    c.skip_blanks();
    int source = 0;
    if (!c.number(&source) || !c.take("(") || !c.number(number) || !c.take(")"))
        return false;
    c.skip_blanks();
    return c.take(":") && contains_error_word(c.rest().substr(0, 16));
}

bool error_line_number(std::string_view line, int* number)
{
    // The first form that matches wins. A form that fails part-way may already have written
    // *number, so callers read it only when this returns true.
    return parse_mesa_form(line, number) || parse_error_prefix_form(line, number) ||
           parse_parenthesis_form(line, number);
}

// Offsets where each source line begins; a final line without a newline
// counts, an empty text has no lines.
std::vector<size_t> line_starts(const char* source, size_t length)
{
    std::vector<size_t> starts;
    if (length == 0)
        return starts;
    starts.push_back(0);
    // The loop stops one byte short of the end, so a newline in the last byte opens no empty line:
    // "a\nb\n" (length 4) gives starts {0, 2}, which is two lines.
    for (size_t i = 0; i + 1 < length; ++i) {
        if (source[i] == '\n')
            starts.push_back(i + 1);
    }
    return starts;
}

void append_source_line(std::string& out, const char* source, size_t length,
                        const std::vector<size_t>& starts, int number, bool named)
{
    // number is 1-based and lies within 1..starts.size(), as shader_source_excerpt checks. The
    // line ends where the next one starts, or at length for the last line.
    const size_t begin = starts[static_cast<size_t>(number - 1)];
    size_t end = static_cast<size_t>(number) < starts.size() ? starts[static_cast<size_t>(number)] : length;
    // Trailing newline, carriage return and NUL bytes are dropped, the last in case length counts
    // a terminator.
    while (end > begin && (source[end - 1] == '\n' || source[end - 1] == '\r' || source[end - 1] == '\0'))
        --end;
    const bool cut = end - begin > kMaxQuotedLineLength;
    char label[32];
    std::snprintf(label, sizeof(label), "%c %5d | ", named ? '>' : ' ', number);
    out += label;
    out.append(source + begin, cut ? kMaxQuotedLineLength : end - begin);
    if (cut)
        out += " ...";
    out += '\n';
}

} // namespace

std::vector<int> shader_log_error_lines(const char* log, size_t max_lines)
{
    std::vector<int> lines;
    if (!log)
        return lines;
    std::string_view text(log);
    // Reads the log one line at a time and stops once max_lines distinct numbers are held; zero
    // and repeated numbers are not kept.
    while (!text.empty() && lines.size() < max_lines) {
        const size_t end = std::min(text.find('\n'), text.size());
        int number = 0;
        if (error_line_number(text.substr(0, end), &number) && number > 0 &&
            std::find(lines.begin(), lines.end(), number) == lines.end())
            lines.push_back(number);
        // Skips the newline as well. On the last line end + 1 would pass the end, so it is
        // clamped.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    // Sorted so shader_source_excerpt can walk the lines in order and binary_search them.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string shader_source_excerpt(const char* source, size_t length, const std::vector<int>& lines)
{
    std::string out;
    if (!source || lines.empty())
        return out;
    const std::vector<size_t> starts = line_starts(source, length);
    const int count = static_cast<int>(std::min<size_t>(starts.size(), kMaxLineNumber));
    int last_shown = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int named = lines[i];
        if (named < 1 || named > count)
            continue;
        const int first = std::max({1, named - 1, last_shown + 1});
        const int last = std::min(count, named + 1);
        if (last_shown > 0 && first > last_shown + 1)
            out += "  ...\n";
        for (int n = first; n <= last; ++n) {
            const bool is_named = std::binary_search(lines.begin(), lines.end(), n);
            append_source_line(out, source, length, starts, n, is_named);
        }
        last_shown = std::max(last_shown, last);
    }
    return out;
}

// Returns -1 on null, when no stage phrase appears, and when two different phrases appear; for
// example, a log naming both "vertex shader" and "fragment shader" gives -1. Matching ignores case
// in the log.
int link_log_stage(const char* log)
{
    if (!log)
        return -1;
    static const struct {
        const char* words;
        GPU_SHADER_TYPE type;
    } kStages[] = {
        {"vertex shader", GPU_SHADER_VERTEX},
        {"fragment shader", GPU_SHADER_PIXEL},
        {"geometry shader", GPU_SHADER_GEOMETRY},
        {"tessellation control shader", GPU_SHADER_TESS_CONTROL},
        {"tessellation evaluation shader", GPU_SHADER_TESS_EVAL},
        {"compute shader", GPU_SHADER_COMPUTE},
    };
    int found = -1;
    for (const auto& stage : kStages) {
        if (!contains_ignoring_case(log, stage.words))
            continue;
        if (found >= 0)
            return -1;
        found = stage.type;
    }
    return found;
}

} // namespace morva
