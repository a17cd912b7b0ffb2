// SPDX-License-Identifier: MIT
// Bytes -> bm_parse_charset, the reader of bitmap-font descriptions, which
// take XML from files a host did not write.
// Run: build-fuzz/font_description_fuzz fuzz/corpus/font_description -timeout=5 -rss_limit_mb=1024
#include <morva/shading/bm_charset.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace morva;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BMCharset cs;
    cs.scale_w = 7;
    std::string error;
    const bool ok = bm_parse_charset(reinterpret_cast<const char*>(data), size, cs, error);
    if (!ok) {
        // A refusal says why and leaves the charset as it was.
        check(!error.empty());
        check(cs.scale_w == 7);
        return 0;
    }
    // What laying text out divides by and what the atlas is loaded from.
    check(cs.scale_w > 0 && cs.scale_h > 0);
    const size_t page = strnlen(cs.page_file, sizeof(cs.page_file));
    check(page > 0 && page < sizeof(cs.page_file));
    return 0;
}
