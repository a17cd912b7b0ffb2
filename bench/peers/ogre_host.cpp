// SPDX-License-Identifier: MIT
// OGRE 1.12's side of the draw case, written as its manual teaches for an
// application that sets itself up in code: a Root without configuration
// files, the OpenGL render system loaded as a plug-in, an auto-created
// render window, the default scene manager, one mesh made with a
// ManualObject, an Entity on its own SceneNode per object, one lit
// material, renderOneFrame per frame.
#include "peer_common.h"
#include "peer_snapshot.h"

#include <OGRE/Ogre.h>

#ifndef PEER_OGRE_PLUGIN_DIR
#error "PEER_OGRE_PLUGIN_DIR must name OGRE's plug-in folder"
#endif

namespace {

int draw(const peers::Args& args)
{
    Ogre::LogManager* logs = new Ogre::LogManager();
    logs->createLog("", true, false, true);
    Ogre::Root* root = new Ogre::Root("", "", "");
    root->loadPlugin(PEER_OGRE_PLUGIN_DIR "/RenderSystem_GL");
    Ogre::RenderSystem* system = root->getRenderSystemByName("OpenGL Rendering Subsystem");
    if (!system)
        return 1;
    root->setRenderSystem(system);
    root->initialise(false);
    Ogre::NameValuePairList params;
    params["vsync"] = "false";
    Ogre::RenderWindow* window =
        root->createRenderWindow("peer", peers::kWidth, peers::kHeight, false, &params);
    Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();

    Ogre::SceneManager* scene = root->createSceneManager();
    scene->setAmbientLight(Ogre::ColourValue(0.2f, 0.2f, 0.2f));
    Ogre::Light* light = scene->createLight("light");
    scene->getRootSceneNode()
        ->createChildSceneNode(
            Ogre::Vector3(peers::kLightPosition[0], peers::kLightPosition[1], peers::kLightPosition[2]))
        ->attachObject(light);

    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(
        "peer_lit", Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    material->setLightingEnabled(true);
    material->setDiffuse(0.8f, 0.8f, 0.8f, 1.0f);

    const peers::BoxGeometry box = peers::box_geometry(args.flat);
    Ogre::ManualObject* maker = scene->createManualObject();
    maker->begin("peer_lit", Ogre::RenderOperation::OT_TRIANGLE_LIST);
    for (size_t v = 0; v < box.positions.size() / 3; ++v) {
        maker->position(box.positions[3 * v], box.positions[3 * v + 1], box.positions[3 * v + 2]);
        maker->normal(box.normals[3 * v], box.normals[3 * v + 1], box.normals[3 * v + 2]);
    }
    for (unsigned short i : box.indices)
        maker->index(i);
    maker->end();
    Ogre::MeshPtr mesh = maker->convertToMesh("peer_box");
    scene->destroyManualObject(maker);

    for (int i = 0; i < args.count; ++i) {
        float x, y, z;
        peers::object_position(i, args.count, args.out_of_view, x, y, z);
        Ogre::Entity* entity = scene->createEntity(mesh);
        scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(x, y, z))->attachObject(entity);
    }

    Ogre::Camera* camera = scene->createCamera("camera");
    camera->setNearClipDistance(peers::kNear);
    camera->setFarClipDistance(peers::kFar);
    camera->setFOVy(Ogre::Degree(peers::kFovY));
    camera->setAspectRatio(Ogre::Real(peers::kWidth) / peers::kHeight);
    Ogre::SceneNode* eye = scene->getRootSceneNode()->createChildSceneNode();
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(0, 0, -1), Ogre::Node::TS_WORLD);
    window->addViewport(camera)->setBackgroundColour(Ogre::ColourValue(0.1f, 0.1f, 0.1f));

    peers::report("frame_ms", peers::time_frames([&] { root->renderOneFrame(); }));
    if (peers::snapshot_asked()) {
        window->update(false);
        peers::snapshot(peers::kWidth, peers::kHeight);
    }
    // The shared pointers go before the managers that made them.
    mesh.reset();
    material.reset();
    delete root;
    delete logs;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    peers::Args args;
    if (!peers::parse_args(argc, argv, args) || args.mode != "draw")
        return peers::usage(argv[0]);
    return draw(args);
}
