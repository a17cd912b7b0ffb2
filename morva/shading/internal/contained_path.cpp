// SPDX-License-Identifier: MIT
#include <morva/shading/internal/contained_path.h>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace morva {

namespace {

// Splits on '/' and drops empty components, so "a//b/" gives {"a","b"} and "/" gives none.
std::vector<std::string> components(const std::string& name)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= name.size()) {
        const size_t slash = name.find('/', at);
        const size_t end = slash == std::string::npos ? name.size() : slash;
        if (end > at)
            out.push_back(name.substr(at, end - at));
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return out;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `want` but for case; empty when none.
std::string entry_ignoring_case(const std::string& dir, const std::string& want)
{
    // An empty dir means the process's current directory.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return std::string();
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, want.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

} // namespace

std::string contained_file_name(const std::string& name)
{
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    // Checked before splitting, because the split drops the leading slash and "C:" would look like
    // an ordinary component; "C:/tex/wall.png" gives "wall.png".
    const bool absolute = !n.empty() && (n[0] == '/' || (n.size() > 1 && n[1] == ':'));
    const std::vector<std::string> parts = components(n);
    const bool climbs = std::find(parts.begin(), parts.end(), "..") != parts.end();
    // A name of only separators, such as "\\" or "", leaves nothing usable.
    if (parts.empty())
        return std::string();
    if (!absolute && !climbs)
        return n;
    const std::string& last = parts.back();
    // "a/.." ends in ".." and yields empty rather than a name that is not a file.
    return last == ".." || last == "." ? std::string() : last;
}

std::string path_ignoring_case(const std::string& dir, const std::string& name)
{
    const std::string exact = dir + name;
    // A directory given without its separator is a prefix, not a place to
    // look in.
    if (name.empty() || exact.size() >= 4096 || (!dir.empty() && dir.back() != '/') || exists(exact))
        return exact;
    // Builds the path one component at a time, so each case-blind match looks inside the directory
    // already resolved: "Tex/A.JPG" finds "tex" first, then "a.jpg" within it.
    std::string path = dir;
    const std::vector<std::string> parts = components(name);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        // Components that exist as spelled, and ".", are kept as they are; only missing ones are
        // searched for.
        if (part != "." && !exists(path + part)) {
            part = entry_ignoring_case(path.empty() ? std::string() : path, parts[i]);
            // One unmatched component ends the search, and the exact path is returned.
            if (part.empty())
                return exact;
        }
        path += part;
        // No '/' is added after the last component.
        if (i + 1 < parts.size())
            path += '/';
    }
    return path;
}

} // namespace morva
