// SPDX-License-Identifier: MIT
#pragma once

namespace morva {

class Material;
class Model;

// The material a loader gives `model` for a material its file names.
// Unless sharing by name is on (Loader3D::set_materials_shared_by_name), it
// is a new material owned by the model alone, so that files with equal
// material names never read or overwrite each other's values; a null or
// empty name makes an unnamed one. `fresh` tells the caller whether to fill
// in the file's values: false for a shared material found by name, which
// stays as it is. The material is added to the model (once per name); with
// a null model it is not, and the caller's first add_material (to a mesh)
// takes the only reference. Null when it cannot be made.
Material* loader_material(Model* model, const char* name, bool& fresh);

} // namespace morva
