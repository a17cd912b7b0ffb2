// SPDX-License-Identifier: MIT
#include <morva/loaders/internal/gltf_document.h>

#include <morva/loaders/internal/file_bytes.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morva {

namespace {

// Nesting beyond this is refused before the JSON reader sees it: real
// files stay below ten levels, and each level costs stack in the reader.
constexpr size_t kMaxJsonDepth = 64;
// The reader takes 32-bit sizes.
constexpr uint64_t kMaxInputBytes = 0x7fffffffull;
constexpr uint32_t kGlbMagic = 0x46546c67; // "glTF"
constexpr uint32_t kGlbJsonChunk = 0x4e4f534a;

uint32_t read_u32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// External files go through these callbacks only: every path must resolve
// (links followed) to a regular file under the model's directory, each
// file is read once, and the sum read is bounded.
struct ExternalFiles {
    std::string base_real;
    const GltfNote* note = nullptr;
    std::set<std::string> read;
    std::set<std::string> refused;
    uint64_t bytes = 0;

    void refuse(const std::string& path, const char* why)
    {
        if (refused.insert(path).second && note && *note)
            (*note)("external file " + path + " refused: " + why);
    }

    // The resolved path of a permitted file, or empty.
    std::string permitted(const std::string& path)
    {
        if (base_real.empty()) {
            refuse(path, "no directory to read external files from");
            return std::string();
        }
        char* resolved = realpath(path.c_str(), nullptr);
        if (!resolved)
            return std::string(); // missing: the reader reports it
        const std::string real(resolved);
        std::free(resolved);
        if (real.compare(0, base_real.size(), base_real) != 0 || real.size() <= base_real.size() ||
            real[base_real.size()] != '/') {
            refuse(path, "outside the model's directory");
            return std::string();
        }
        struct stat st;
        if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            refuse(path, "not a regular file");
            return std::string();
        }
        return real;
    }
};

bool file_exists(const std::string& path, void* user)
{
    return !static_cast<ExternalFiles*>(user)->permitted(path).empty();
}

// The reader's own expansion runs the path through the shell's word
// expansion; file names are taken as they are written.
std::string expand_file_path(const std::string& path, void*) { return path; }

bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user)
{
    ExternalFiles* files = static_cast<ExternalFiles*>(user);
    const std::string real = files->permitted(path);
    if (real.empty()) {
        if (err)
            *err += "file not readable: " + path + "\n";
        return false;
    }
    if (!files->read.insert(real).second) {
        files->refuse(path, "named a second time");
        if (err)
            *err += "file named twice: " + path + "\n";
        return false;
    }
    FileBytes file;
    std::string why;
    if (!file.read(real.c_str(), &why)) {
        files->refuse(path, why.c_str());
        return false;
    }
    if (files->bytes + file.size() > kMaxInputBytes) {
        files->refuse(path, "too large");
        return false;
    }
    files->bytes += file.size();
    out->swap(file.bytes());
    return true;
}

bool write_whole_file(std::string* err, const std::string&, const std::vector<unsigned char>&, void*)
{
    if (err)
        *err += "writing is not supported\n";
    return false;
}

// Keeps the encoded bytes of images named by URI (the reader hands them
// over once and then drops them); images in buffer views are read by the
// caller after their view has been checked against its buffer, which the
// reader does not do.
bool keep_image_bytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*)
{
    image->width = image->height = image->component = image->bits = 0;
    image->image.clear();
    if (image->bufferView < 0 && bytes && size > 0)
        image->image.assign(bytes, bytes + size);
    return true;
}

std::string real_directory(const std::string& dir)
{
    char* resolved = realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string real(resolved);
    std::free(resolved);
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string();
    return real == "/" ? std::string() : real;
}

} // namespace

bool starts_like_gltf(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes)
        return false;
    if (size >= 4 && read_u32(bytes) == kGlbMagic)
        return true;
    const char* text = static_cast<const char*>(data);
    size_t i = 0;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        i = 3;
    while (i < size && is_space(text[i]))
        ++i;
    // A prefix of nothing but spaces may still open an object further on.
    return i >= size || text[i] == '{';
}

bool looks_like_gltf(const void* data, size_t size)
{
    if (!starts_like_gltf(data, size) || size == 0)
        return false;
    if (size >= 4 && read_u32(static_cast<const unsigned char*>(data)) == kGlbMagic)
        return true;
    // Only spaces come before the object's brace, so the search may start
    // at the first byte.
    static const char kAsset[] = "\"asset\"";
    return memmem(data, size, kAsset, sizeof(kAsset) - 1) != nullptr;
}

size_t json_nesting_depth(const char* text, size_t size)
{
    size_t depth = 0;
    size_t deepest = 0;
    bool in_string = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > deepest)
                deepest = depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

bool read_gltf_document(const void* data, size_t size, const std::string& base_dir, const GltfNote& note,
                        GltfReadResult& result)
{
    result.error.clear();
    result.input_bytes = size;
    if (!data || size == 0) {
        result.error = "empty file";
        return false;
    }
    if (size > kMaxInputBytes) {
        result.error = "file too large";
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const bool binary = size >= 4 && read_u32(bytes) == kGlbMagic;
    const char* json = static_cast<const char*>(data);
    size_t json_size = size;
    if (binary) {
        if (size < 20 || read_u32(bytes + 16) != kGlbJsonChunk || read_u32(bytes + 12) > size - 20) {
            result.error = "binary glTF with a broken header or JSON chunk";
            return false;
        }
        json = reinterpret_cast<const char*>(bytes + 20);
        json_size = read_u32(bytes + 12);
    }
    if (json_nesting_depth(json, json_size) > kMaxJsonDepth) {
        result.error = "JSON nested too deeply";
        return false;
    }

    ExternalFiles files;
    files.note = &note;
    files.bytes = size;
    if (!base_dir.empty()) {
        files.base_real = real_directory(base_dir);
        if (files.base_real.empty())
            note("model directory " + base_dir + " not usable: no external file is read");
    }
    tinygltf::FsCallbacks fs = {&file_exists, &expand_file_path, &read_whole_file, &write_whole_file, &files};
    tinygltf::TinyGLTF reader;
    reader.SetFsCallbacks(fs);
    reader.SetImageLoader(&keep_image_bytes, nullptr);
    reader.SetStoreOriginalJSONForExtrasAndExtensions(false);

    std::string warnings;
    // The reader searches the directory it is given first, then the current
    // one; the callbacks above refuse anything outside the model's.
    const std::string dir = files.base_real.empty() ? std::string("/nonexistent") : files.base_real;
    bool ok = false;
    try {
        if (binary)
            ok = reader.LoadBinaryFromMemory(&result.document, &result.error, &warnings, bytes,
                                             unsigned(size), dir);
        else
            ok = reader.LoadASCIIFromString(&result.document, &result.error, &warnings, json, unsigned(size),
                                            dir);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
        ok = false;
    } catch (const std::exception& e) {
        result.error = std::string("reader failure: ") + e.what();
        ok = false;
    }
    result.input_bytes = files.bytes;
    if (!ok) {
        // The reader's errors end in newlines; one line is kept.
        while (!result.error.empty() && (result.error.back() == '\n' || result.error.back() == ' '))
            result.error.pop_back();
        for (char& c : result.error)
            if (c == '\n')
                c = ';';
        if (result.error.empty())
            result.error = "not a readable glTF file";
        const nlohmann::json root = nlohmann::json::parse(json, json + json_size, nullptr, false);
        if (root.is_object()) {
            auto list = root.find("extensionsRequired");
            if (list != root.end() && list->is_array())
                for (const auto& name : *list)
                    if (name.is_string())
                        result.required_extensions.push_back(name.get<std::string>());
        }
        result.document = tinygltf::Model();
    }
    return ok;
}

} // namespace morva
