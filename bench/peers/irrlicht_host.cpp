// SPDX-License-Identifier: MIT
// Irrlicht 1.8's side of the peer bench, written as its tutorials teach: a
// device, scene nodes from the scene manager over one shared mesh, the
// beginScene / drawAll / endScene loop, meshes through getMesh, per-pixel
// lighting through a high-level shader material with a constant callback.
#include "peer_common.h"
#include "peer_snapshot.h"

#include <irrlicht/irrlicht.h>

using namespace irr;

namespace {

// One window of the shared peer size with 24-bit depth. Vsync is off so frame times are not capped
// at the refresh rate, and logging is off so it adds no cost; load passes EDT_NULL to get a device
// without rendering.
IrrlichtDevice* open_device(video::E_DRIVER_TYPE type)
{
    SIrrlichtCreationParameters params;
    params.DriverType = type;
    params.WindowSize = core::dimension2d<u32>(peers::kWidth, peers::kHeight);
    params.Bits = 24;
    params.Vsync = false;
    params.LoggingLevel = ELL_NONE;
    return createDeviceEx(params);
}

// run pumps window events before each frame. A snapshot is read after drawAll but before endScene,
// while the drawn image is still in the back buffer.
void frame(IrrlichtDevice* device, bool shoot = false)
{
    video::IVideoDriver* driver = device->getVideoDriver();
    device->run();
    driver->beginScene(true, true, video::SColor(255, 25, 25, 25));
    device->getSceneManager()->drawAll();
    if (shoot)
        peers::snapshot(peers::kWidth, peers::kHeight);
    driver->endScene();
}

scene::ICameraSceneNode* add_camera(scene::ISceneManager* smgr, float fov, float znear, float zfar,
                                    const core::vector3df& eye, const core::vector3df& target,
                                    const core::vector3df& up)
{
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, eye, target);
    camera->setUpVector(up);
    // The peers constants give the field of view in degrees; Irrlicht expects radians.
    camera->setFOV(fov * core::DEGTORAD);
    camera->setAspectRatio(float(peers::kWidth) / peers::kHeight);
    camera->setNearValue(znear);
    camera->setFarValue(zfar);
    return camera;
}

int draw(const peers::Args& args)
{
    IrrlichtDevice* device = open_device(video::EDT_OPENGL);
    if (!device)
        return 1;
    scene::ISceneManager* smgr = device->getSceneManager();

    const peers::BoxGeometry box = peers::box_geometry(args.flat);
    scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
    // Positions and normals are flat arrays of three floats per vertex, so vertex v starts at 3 *
    // v; texture coordinates are 0.
    for (size_t v = 0; v < box.positions.size() / 3; ++v)
        buffer->Vertices.push_back(video::S3DVertex(
            box.positions[3 * v], box.positions[3 * v + 1], box.positions[3 * v + 2], box.normals[3 * v],
            box.normals[3 * v + 1], box.normals[3 * v + 2], video::SColor(255, 255, 255, 255), 0, 0));
    for (unsigned short i : box.indices)
        buffer->Indices.push_back(i);
    buffer->recalculateBoundingBox();
    buffer->Material.Lighting = true;
    scene::SMesh* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    // The mesh holds its own reference to the buffer after addMeshBuffer, so dropping ours hands
    // ownership to the mesh.
    buffer->drop();
    mesh->recalculateBoundingBox();
    // Static geometry goes to the card once.
    mesh->setHardwareMappingHint(scene::EHM_STATIC);

    // args.count nodes share the one mesh, each placed by object_position, which can put them out
    // of view when args.out_of_view is set.
    for (int i = 0; i < args.count; ++i) {
        float x, y, z;
        peers::object_position(i, args.count, args.out_of_view, x, y, z);
        scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh, nullptr, -1, core::vector3df(x, y, z));
        // Every node draws with the mesh's one material.
        node->setReadOnlyMaterials(true);
    }
    // Every node has grabbed the mesh, so it lives on after this drop.
    mesh->drop();
    smgr->addLightSceneNode(
        nullptr,
        core::vector3df(peers::kLightPosition[0], peers::kLightPosition[1], peers::kLightPosition[2]),
        video::SColorf(1, 1, 1), 1000.0f);
    smgr->setAmbientLight(video::SColorf(0.2f, 0.2f, 0.2f));
    add_camera(smgr, peers::kFovY, peers::kNear, peers::kFar, core::vector3df(0, 0, 0),
               core::vector3df(0, 0, -1), core::vector3df(0, 1, 0));

    // The snapshot frame comes after timing, so it never counts toward frame_ms.
    peers::report("frame_ms", peers::time_frames([&] { frame(device); }));
    if (peers::snapshot_asked())
        frame(device, true);
    device->drop();
    return 0;
}

int load(const peers::Args& args)
{
    // The null driver opens no window, so the meter measures only getMesh; a null mesh makes the
    // exit code 1.
    IrrlichtDevice* device = open_device(video::EDT_NULL);
    if (!device)
        return 1;
    peers::LoadMeter meter;
    scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(args.file.c_str());
    meter.finish(mesh != nullptr);
    device->drop();
    return mesh ? 0 : 1;
}

// Each time the shader constants are set, the world-space light is moved into view space with the
// current view matrix and uploaded as a three-float uniform.
class LightConstants : public video::IShaderConstantSetCallBack {
public:
    core::vector3df world_light;
    void OnSetConstants(video::IMaterialRendererServices* services, s32) override
    {
        core::vector3df light = world_light;
        services->getVideoDriver()->getTransform(video::ETS_VIEW).transformVect(light);
        const float value[3] = {light.X, light.Y, light.Z};
        services->setPixelShaderConstant("view_light_position", value, 3);
    }
};

int model(const peers::Args& args)
{
    IrrlichtDevice* device = open_device(video::EDT_OPENGL);
    if (!device)
        return 1;
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::IAnimatedMesh* mesh = smgr->getMesh(args.file.c_str());
    if (!mesh)
        return 1;
    // The bounding box frames the camera; the near and far planes scale with its radius, so a
    // radius of 2 gives planes at 0.02 and 40.
    const core::aabbox3df bounds = mesh->getBoundingBox();
    const float lo[3] = {bounds.MinEdge.X, bounds.MinEdge.Y, bounds.MinEdge.Z};
    const float hi[3] = {bounds.MaxEdge.X, bounds.MaxEdge.Y, bounds.MaxEdge.Z};
    const peers::Framing f = peers::frame_model(lo, hi);
    unsigned long vertices = 0;
    // Only frame 0 of the animated mesh is counted and drawn.
    for (u32 i = 0; i < mesh->getMesh(0)->getMeshBufferCount(); ++i)
        vertices += mesh->getMesh(0)->getMeshBuffer(i)->getVertexCount();
    peers::report("vertices", double(vertices));

    LightConstants* constants = new LightConstants();
    constants->world_light = core::vector3df(f.light[0], f.light[1], f.light[2]);
    const s32 material = device->getVideoDriver()->getGPUProgrammingServices()->addHighLevelShaderMaterial(
        peers::compat_model_vertex_shader(), "main", video::EVST_VS_1_1, peers::compat_model_pixel_shader(),
        "main", video::EPST_PS_1_1, constants, video::EMT_SOLID);
    // The material keeps its own reference to the callback, so this drop leaves the callback
    // alive.
    constants->drop();
    if (material < 0)
        return 1;
    scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh->getMesh(0));
    node->setMaterialType(static_cast<video::E_MATERIAL_TYPE>(material));
    // Fixed-function lighting is off because the shader does the lighting; texture slot 0 is
    // cleared so the model draws untextured.
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    node->setMaterialFlag(video::EMF_BACK_FACE_CULLING, true);
    node->setMaterialTexture(0, nullptr);
    add_camera(smgr, peers::kModelFovY, f.radius * 0.01f, f.radius * 20.0f,
               core::vector3df(f.eye[0], f.eye[1], f.eye[2]),
               core::vector3df(f.center[0], f.center[1], f.center[2]),
               core::vector3df(f.up[0], f.up[1], f.up[2]));
    peers::report("fps", peers::model_fps([&] { frame(device); }));
    if (peers::snapshot_asked())
        frame(device, true);
    device->drop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    peers::Args args;
    if (!peers::parse_args(argc, argv, args))
        return peers::usage(argv[0]);
    // Any mode other than draw or load falls through to the model bench.
    if (args.mode == "draw")
        return draw(args);
    if (args.mode == "load")
        return load(args);
    return model(args);
}
