// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/plugin.h>
#include <morva/shading/image.h>

namespace morva {

// Family of plug-ins that decode image files into an Image and write
// images to files.
class MORVA_API ImageCodec : public Plugin {
public:
    ImageCodec();
    ~ImageCodec() override;

    // With copy false the decoded pixels may stay in the codec's own buffer,
    // lent to the image until free_image_resources gives it back.
    virtual bool load_image_from_file(Image* image, const char* path, bool copy) = 0;
    virtual bool load_image_from_memory(Image* image, unsigned char* data, unsigned long size, bool copy) = 0;
    virtual bool save_image_to_file(Image* image, const char* path) = 0;
    virtual bool free_image_resources(Image* image) = 0;
};

} // namespace morva
