// SPDX-License-Identifier: MIT
#include <morva/shading/image_codec.h>

namespace morva {

ImageCodec::ImageCodec() = default;

ImageCodec::~ImageCodec() = default;

} // namespace morva
