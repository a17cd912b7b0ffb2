// SPDX-License-Identifier: MIT
// Wavefront OBJ/MTL text reader. The text is walked line by line without
// copying: every word is a view into the text, bounded by its line, and
// numbers are parsed in place. The first pass counts and creates groups and
// materials, the second fills arrays sized by the first.
#include <morva/loaders/obj_reader.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace morva {

const char* const kObjDefaultGroupName = "morva_obj_default_group";
const char* const kObjDefaultMaterialName = "morva_obj_default_material";

namespace {

// The widths of the fixed text fields these names came from.
constexpr size_t kMaxWord = 511;
constexpr size_t kMaxName = 127;
constexpr size_t kMaxMapName = 255;
constexpr int kMaxDiffuseMaps = 4;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One line of text, without its newline, consumed from the front.
struct Line {
    const char* p;
    const char* end;

    void skip_blanks()
    {
        while (p < end && is_blank(*p))
            ++p;
    }

    std::string_view word()
    {
        skip_blanks();
        const char* start = p;
        while (p < end && !is_blank(*p) && size_t(p - start) < kMaxWord)
            ++p;
        return std::string_view(start, size_t(p - start));
    }

    // Everything after the blanks up to the carriage return or the end.
    std::string_view rest(size_t limit)
    {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char* start = p;
        while (p < end && *p != '\r' && size_t(p - start) < limit)
            ++p;
        return std::string_view(start, size_t(p - start));
    }

    bool read_float(float& out)
    {
        skip_blanks();
        const char* s = p;
        if (s < end && *s == '+')
            ++s;
        float value = 0.0f;
        const std::from_chars_result r = std::from_chars(s, end, value);
        if (r.ptr == s)
            return false;
        p = r.ptr;
        if (r.ec != std::errc())
            return false;
        out = value;
        return true;
    }

    bool read_int(int& out)
    {
        skip_blanks();
        const char* s = p;
        if (s < end && *s == '+')
            ++s;
        int value = 0;
        const std::from_chars_result r = std::from_chars(s, end, value);
        if (r.ptr == s || r.ec != std::errc())
            return false;
        p = r.ptr;
        out = value;
        return true;
    }
};

// Calls `on_line` for every line of the text, newline excluded.
template <class OnLine> void for_each_line(const char* text, size_t size, OnLine on_line)
{
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* line_end = nl ? nl : end;
        on_line(Line{p, line_end});
        p = nl ? nl + 1 : end;
    }
}

std::string bounded(std::string_view text, size_t limit)
{
    return std::string(text.substr(0, std::min(text.size(), limit)));
}

void set_first_use_defaults(OBJ_Material& m)
{
    m.ambient = vec4(0.4f, 0.4f, 0.4f, 1.0f);
    m.diffuse = vec4(0.7f, 0.7f, 0.8f, 1.0f);
    m.specular = vec4(0.6f, 0.6f, 0.6f, 1.0f);
    m.ns = 24.0f;
    m.opacity = 1.0f;
}

void set_library_defaults(OBJ_Material& m)
{
    set_first_use_defaults(m);
    m.specular = vec4(0.2f, 0.2f, 0.2f, 1.0f);
    m.num_maps = 0;
    for (std::string& map : m.diffuse_maps)
        map.clear();
    m.illum = 1;
}

int find_material(const OBJ_Model& obj, const std::string& name)
{
    const auto it = obj.material_by_name.find(name);
    return it == obj.material_by_name.end() ? -1 : it->second;
}

int add_material(OBJ_Model& obj, const std::string& name)
{
    auto material = std::make_unique<OBJ_Material>();
    material->name = name;
    material->index = int(obj.materials.size());
    set_first_use_defaults(*material);
    obj.material_by_name.emplace(name, material->index);
    obj.materials.push_back(std::move(material));
    return int(obj.materials.size()) - 1;
}

int find_or_add_material(OBJ_Model& obj, const std::string& name)
{
    const int found = find_material(obj, name);
    return found >= 0 ? found : add_material(obj, name);
}

int find_or_add_group(OBJ_Model& obj, const std::string& name)
{
    const auto it = obj.group_by_name.find(name);
    if (it != obj.group_by_name.end())
        return it->second;
    auto group = std::make_unique<OBJ_Group>();
    group->name = name;
    group->index = int(obj.groups.size());
    obj.group_by_name.emplace(name, group->index);
    obj.groups.push_back(std::move(group));
    return int(obj.groups.size()) - 1;
}

// ---- faces ----------------------------------------------------------------

enum FaceForm { FORM_P, FORM_PT, FORM_PTN, FORM_PN };

struct Corner {
    long long p = 0;
    long long t = 0;
    long long n = 0;
};

// Parses an integer of a face word; values far out of any range are
// clamped, which keeps them out of range.
bool parse_index(const char*& s, const char* end, long long& out)
{
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+'))
        negative = *s++ == '-';
    const char* digits = s;
    long long value = 0;
    while (s < end && *s >= '0' && *s <= '9') {
        if (value < (1LL << 40))
            value = value * 10 + (*s - '0');
        ++s;
    }
    if (s == digits)
        return false;
    out = negative ? -value : value;
    return true;
}

// Reads "p", "p/t", "p/t/n" or "p//n"; false when the word does not start
// with an index. `form` receives the shape the word has.
bool parse_corner(std::string_view word, Corner& c, FaceForm& form)
{
    const char* s = word.data();
    const char* end = s + word.size();
    if (!parse_index(s, end, c.p))
        return false;
    form = FORM_P;
    if (s >= end || *s != '/')
        return true;
    ++s;
    if (s < end && *s == '/') {
        ++s;
        if (parse_index(s, end, c.n))
            form = FORM_PN;
        return true;
    }
    if (!parse_index(s, end, c.t))
        return true;
    form = FORM_PT;
    if (s < end && *s == '/') {
        ++s;
        if (parse_index(s, end, c.n))
            form = FORM_PTN;
    }
    return true;
}

bool has_texcoord(FaceForm form) { return form == FORM_PT || form == FORM_PTN; }
bool has_normal(FaceForm form) { return form == FORM_PTN || form == FORM_PN; }

// A word fits the face's form when it carries every kind the form needs.
bool fits(FaceForm face, FaceForm word)
{
    return (!has_texcoord(face) || has_texcoord(word)) && (!has_normal(face) || has_normal(word));
}

// Reads the corners of one face line into `corners`. The first corner
// decides the form; reading stops at the first word that does not fit it.
FaceForm read_face_corners(Line& line, std::vector<Corner>& corners)
{
    corners.clear();
    FaceForm face_form = FORM_P;
    for (;;) {
        const std::string_view word = line.word();
        if (word.empty())
            break;
        Corner c;
        FaceForm form = FORM_P;
        if (!parse_corner(word, c, form))
            break;
        if (corners.empty())
            face_form = form;
        else if (!fits(face_form, form))
            break;
        corners.push_back(c);
    }
    return face_form;
}

// 1-based index into an array of `total` entries of which `seen` are read
// so far; negative indices count back from the last one read. -1 when the
// index addresses no entry.
int32_t resolve(long long index, int32_t seen, int32_t total)
{
    if (index > 0)
        return index <= total ? int32_t(index) : -1;
    if (index < 0) {
        const long long r = seen + 1 + index;
        return r >= 1 ? int32_t(r) : -1;
    }
    return -1;
}

// ---- the two passes --------------------------------------------------------

struct Pass {
    Pass(OBJ_Model& o, const ObjLibraryReader& l) : obj(o), libraries(l) {}

    OBJ_Model& obj;
    const ObjLibraryReader& libraries;
    int group = 0;
    int material = 0;
    // Counts of pass 1; the read counts of pass 2.
    long long positions = 0;
    long long texcoords = 0;
    long long normals = 0;
    long long faces = 0;
    long long triangles = 0;
    std::vector<long long> group_triangles;
    std::unordered_set<std::string> libraries_read;
    std::vector<Corner> corners;
    std::vector<OBJ_Triangle> face;
};

bool too_many(long long count) { return count >= INT_MAX; }

void select_group(Pass& pass, Line& line)
{
    const std::string name = bounded(line.rest(kMaxName), kMaxName);
    if (name.empty())
        return;
    pass.group = find_or_add_group(pass.obj, name);
}

// The name is the rest of the line, as newmtl takes it: names with blanks
// ("01 - Default") are common.
std::string material_name(Line& line) { return bounded(line.rest(kMaxName), kMaxName); }

void select_material(Pass& pass, Line& line)
{
    const std::string name = material_name(line);
    if (name.empty())
        return;
    pass.material = find_or_add_material(pass.obj, name);
}

void read_library(Pass& pass, Line& line)
{
    const std::string name(line.word());
    if (name.empty() || !pass.libraries)
        return;
    // A library read again would only repeat what it set the first time.
    if (!pass.libraries_read.insert(name).second)
        return;
    pass.libraries(name, pass.obj);
}

// Pass 1 only needs room: every word after the keyword is counted as a
// corner, which is never fewer than pass 2 keeps.
void count_face(Pass& pass, Line& line)
{
    ++pass.faces;
    long long corners = 0;
    while (!line.word().empty())
        ++corners;
    if (corners < 3)
        return;
    pass.triangles += corners - 2;
    if (size_t(pass.group) >= pass.group_triangles.size())
        pass.group_triangles.resize(size_t(pass.group) + 1, 0);
    pass.group_triangles[size_t(pass.group)] += corners - 2;
}

void pass1_line(Pass& pass, Line line)
{
    const std::string_view w = line.word();
    if (w.empty())
        return;
    if (w == "v")
        ++pass.positions;
    else if (w == "vt")
        ++pass.texcoords;
    else if (w == "vn")
        ++pass.normals;
    else if (w[0] == 'f')
        count_face(pass, line);
    else if (w[0] == 'g')
        select_group(pass, line);
    else if (w.substr(0, 6) == "usemtl")
        select_material(pass, line);
    else if (w[0] == 'm')
        read_library(pass, line);
}

void read_vec3(Line& line, vec3& out)
{
    if (line.read_float(out.x) && line.read_float(out.y))
        line.read_float(out.z);
}

// Stores the face's fan triangles unless one of its indices is out of range.
void fill_face(Pass& pass, Line& line)
{
    OBJ_Model& obj = pass.obj;
    const FaceForm form = read_face_corners(line, pass.corners);
    const std::vector<Corner>& corners = pass.corners;
    if (corners.size() < 3)
        return;
    // Texture and normal indices only matter when the file has such entries.
    const bool use_t = has_texcoord(form) && obj.num_texcoords > 0;
    const bool use_n = has_normal(form) && obj.num_normals > 0;
    struct Resolved {
        int32_t p, t, n;
    };
    auto at = [&](size_t i, Resolved& r) {
        const Corner& c = corners[i];
        r.p = resolve(c.p, int32_t(pass.positions), obj.num_positions);
        r.t = use_t ? resolve(c.t, int32_t(pass.texcoords), obj.num_texcoords) : 0;
        r.n = use_n ? resolve(c.n, int32_t(pass.normals), obj.num_normals) : 0;
        return r.p >= 0 && r.t >= 0 && r.n >= 0;
    };
    Resolved first{}, prev{}, cur{};
    if (!at(0, first) || !at(1, prev))
        return;
    pass.face.clear();
    for (size_t i = 2; i < corners.size(); ++i) {
        if (!at(i, cur))
            return;
        OBJ_Triangle t{};
        const Resolved* k[3] = {&first, &prev, &cur};
        for (int j = 0; j < 3; ++j) {
            t.position[j] = k[j]->p;
            t.texcoord[j] = k[j]->t;
            t.normal[j] = k[j]->n;
        }
        t.material = pass.material;
        pass.face.push_back(t);
        prev = cur;
    }
    // Pass 1 counted every corner word, so the arrays have room for these.
    OBJ_Group& group = *obj.groups[size_t(pass.group)];
    for (const OBJ_Triangle& t : pass.face) {
        if (obj.triangles.size() >= obj.triangles.capacity() ||
            group.triangles.size() >= group.triangles.capacity())
            return;
        group.triangles.push_back(int32_t(obj.triangles.size()));
        obj.triangles.push_back(t);
    }
    ++obj.materials[size_t(pass.material)]->num_faces;
}

void pass2_line(Pass& pass, Line line)
{
    OBJ_Model& obj = pass.obj;
    const std::string_view w = line.word();
    if (w.empty())
        return;
    if (w == "v") {
        if (pass.positions < obj.num_positions)
            read_vec3(line, obj.positions[size_t(++pass.positions)]);
    } else if (w == "vt") {
        if (pass.texcoords < obj.num_texcoords) {
            vec3& t = obj.texcoords[size_t(++pass.texcoords)];
            if (line.read_float(t.x))
                line.read_float(t.y);
        }
    } else if (w == "vn") {
        if (pass.normals < obj.num_normals)
            read_vec3(line, obj.normals[size_t(++pass.normals)]);
    } else if (w[0] == 'f') {
        fill_face(pass, line);
    } else if (w[0] == 'g') {
        const std::string name = bounded(line.rest(kMaxName), kMaxName);
        const auto it = obj.group_by_name.find(name);
        if (!name.empty() && it != obj.group_by_name.end())
            pass.group = it->second;
    } else if (w.substr(0, 6) == "usemtl") {
        const int found = find_material(obj, material_name(line));
        if (found >= 0)
            pass.material = found;
    }
}

void allocate(OBJ_Model& obj, const Pass& counted)
{
    obj.num_positions = int32_t(counted.positions);
    obj.num_texcoords = int32_t(counted.texcoords);
    obj.num_normals = int32_t(counted.normals);
    obj.num_faces = int32_t(counted.faces);
    obj.positions.assign(size_t(obj.num_positions) + 1, vec3(0.0f, 0.0f, 0.0f));
    if (obj.num_texcoords > 0)
        obj.texcoords.assign(size_t(obj.num_texcoords) + 1, vec3(0.0f, 0.0f, 0.0f));
    if (obj.num_normals > 0)
        obj.normals.assign(size_t(obj.num_normals) + 1, vec3(0.0f, 0.0f, 0.0f));
    obj.triangles.reserve(size_t(counted.triangles));
    for (size_t g = 0; g < obj.groups.size() && g < counted.group_triangles.size(); ++g)
        obj.groups[g]->triangles.reserve(size_t(counted.group_triangles[g]));
}

// ---- MTL ---------------------------------------------------------------------

// The text after `keyword` and its blanks, up to the end of the line.
std::string text_after(const Line& line, size_t keyword_at, size_t keyword_size, size_t limit)
{
    Line tail{line.p + keyword_at + keyword_size, line.end};
    return bounded(tail.rest(limit), limit);
}

void read_color(Line line, vec4& color)
{
    line.word();
    if (line.read_float(color.x) && line.read_float(color.y))
        line.read_float(color.z);
    color.w = 1.0f;
}

void read_first_float(Line line, float& value)
{
    line.word();
    line.read_float(value);
}

void mtl_line(OBJ_Model& obj, int& current, const Line& line)
{
    if (line.p == line.end || *line.p == '#' || *line.p == '\r')
        return;
    const std::string_view text(line.p, size_t(line.end - line.p));
    size_t at = text.find("newmtl");
    if (at != std::string_view::npos) {
        const std::string name = text_after(line, at, 6, kMaxName);
        if (name.empty()) {
            current = -1;
            return;
        }
        current = find_or_add_material(obj, name);
        set_library_defaults(*obj.materials[size_t(current)]);
        return;
    }
    if (current < 0)
        return;
    OBJ_Material& m = *obj.materials[size_t(current)];
    if ((at = text.find("map_Kd")) != std::string_view::npos) {
        if (m.num_maps < kMaxDiffuseMaps)
            m.diffuse_maps[m.num_maps++] = text_after(line, at, 6, kMaxMapName);
    } else if (text.find("Kd") != std::string_view::npos) {
        read_color(line, m.diffuse);
    } else if (text.find("Ns") != std::string_view::npos) {
        read_first_float(line, m.ns);
    } else if (text.find("Ka") != std::string_view::npos) {
        read_color(line, m.ambient);
    } else if (text.find("illum ") != std::string_view::npos) {
        Line l = line;
        l.word();
        int illum = 1;
        m.illum = l.read_int(illum) ? illum : 1;
    } else if (text.find("Ks") != std::string_view::npos) {
        if (m.illum == 2)
            read_color(line, m.specular);
    } else if (text.find("d ") != std::string_view::npos || text.find("Tr ") != std::string_view::npos) {
        read_first_float(line, m.opacity);
    }
}

} // namespace

void read_mtl_text(const char* text, size_t size, OBJ_Model& obj)
{
    if (!text)
        return;
    int current = -1;
    for_each_line(text, size, [&](const Line& line) { mtl_line(obj, current, line); });
}

bool read_obj_text(const char* text, size_t size, const ObjLibraryReader& libraries, OBJ_Model& obj)
{
    if (!text)
        return false;
    find_or_add_group(obj, kObjDefaultGroupName);
    find_or_add_material(obj, kObjDefaultMaterialName);

    Pass counting(obj, libraries);
    for_each_line(text, size, [&](const Line& line) { pass1_line(counting, line); });
    if (counting.positions == 0 || counting.triangles == 0)
        return false;
    if (too_many(counting.positions) || too_many(counting.texcoords) || too_many(counting.normals) ||
        too_many(counting.faces) || too_many(counting.triangles))
        return false;
    allocate(obj, counting);

    Pass filling(obj, libraries);
    for_each_line(text, size, [&](const Line& line) { pass2_line(filling, line); });
    obj.num_triangles = int32_t(obj.triangles.size());
    return obj.num_triangles > 0;
}

} // namespace morva
