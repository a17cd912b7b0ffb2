// SPDX-License-Identifier: MIT
// Bytes -> OBJ reader (with an MTL library) -> Model of meshes and materials.
// The input is the OBJ text, optionally followed by a zero byte and the text
// every mtllib line receives.
//
// Small inputs reach large files: a line "#x<count> <body>" stands for its
// body repeated <count> times (at most 65536), with "\n" in the body a line
// break and "%" the repetition's number, so "#x50000 usemtl m%\nf 1 2 3"
// is a file of 50,000 material switches. Expanded text is capped at 2 MB.
// Run: build-fuzz/obj_loader_fuzz fuzz/corpus/obj_loader -timeout=10 -rss_limit_mb=2048
#include <morva/loaders/loader3d_obj.h>
#include <morva/loaders/obj_reader.h>
#include <morva/scene/model.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace morva;

namespace {

constexpr size_t kMaxExpanded = 2u << 20;
constexpr unsigned long kMaxRepeat = 65536;

void append_repeated(std::string& out, const std::string& body, unsigned long count)
{
    for (unsigned long i = 0; i < count && out.size() < kMaxExpanded; ++i) {
        const std::string number = std::to_string(i);
        for (size_t k = 0; k < body.size(); ++k) {
            if (body[k] == '\\' && k + 1 < body.size() && body[k + 1] == 'n') {
                out += '\n';
                ++k;
            } else if (body[k] == '%') {
                out += number;
            } else {
                out += body[k];
            }
        }
        out += '\n';
    }
}

std::string expand(const char* text, size_t size)
{
    std::string out;
    size_t at = 0;
    while (at < size && out.size() < kMaxExpanded) {
        const char* nl = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
        const size_t end = nl ? size_t(nl - text) : size;
        const std::string line(text + at, end - at);
        at = end + 1;
        if (line.size() > 2 && line[0] == '#' && line[1] == 'x') {
            char* rest = nullptr;
            const unsigned long count = std::strtoul(line.c_str() + 2, &rest, 10);
            if (rest && *rest == ' ') {
                append_repeated(out, std::string(rest + 1), count < kMaxRepeat ? count : kMaxRepeat);
                continue;
            }
        }
        out += line;
        out += '\n';
    }
    if (out.size() > kMaxExpanded)
        out.resize(kMaxExpanded);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* zero = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t obj_size = zero ? size_t(zero - text) : size;
    const std::string obj_text = expand(text, obj_size);
    const std::string mtl = zero ? expand(zero + 1, size - obj_size - 1) : std::string();

    OBJ_Model obj;
    const ObjLibraryReader library = [&mtl](const std::string&, OBJ_Model& into) {
        read_mtl_text(mtl.data(), mtl.size(), into);
    };
    if (read_obj_text(obj_text.data(), obj_text.size(), library, obj)) {
        Model* model = new Model;
        Loader3D_OBJ::build_model(obj, model);
        model->release(nullptr, nullptr);
    }
    return 0;
}
