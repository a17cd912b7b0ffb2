// SPDX-License-Identifier: MIT
// OpenSceneGraph 3.6's side of the peer bench, written as its guides teach:
// one Geode shared under a MatrixTransform per object, a state set with a
// Material, a single-threaded osgViewer::Viewer on a graphics context made
// from Traits, models through osgDB, per-pixel lighting through an
// osg::Program on the model's state set. Geometry keeps the library's
// defaults (display lists).
#include "peer_common.h"
#include "peer_snapshot.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/Shader>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgViewer/Viewer>

namespace {

// Creates an undecorated, double-buffered 800 by 600 context without vsync and gives it to the
// viewer's main camera. Single-threaded, frame() runs update, cull and draw on the calling thread,
// where the timing and the snapshot also run. Returns false when no context can be made, and
// callers then exit with 1.
bool open_viewer(osgViewer::Viewer& viewer)
{
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->x = 0;
    traits->y = 0;
    traits->width = peers::kWidth;
    traits->height = peers::kHeight;
    traits->windowDecoration = false;
    traits->doubleBuffer = true;
    traits->vsync = false;
    osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
    if (!gc)
        return false;
    osg::Camera* camera = viewer.getCamera();
    camera->setGraphicsContext(gc.get());
    camera->setViewport(new osg::Viewport(0, 0, peers::kWidth, peers::kHeight));
    camera->setClearColor(osg::Vec4(0.1f, 0.1f, 0.1f, 1.0f));
    viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
    return true;
}

// Reads the pixels from the camera's final draw callback, after the camera has drawn and while its
// context is current.
struct Snapshot : osg::Camera::DrawCallback {
    void operator()(osg::RenderInfo&) const override { peers::snapshot(peers::kWidth, peers::kHeight); }
};

// The callback is set only after the timed frames, so none of them reads back; the one extra frame
// carries the snapshot.
void snapshot(osgViewer::Viewer& viewer)
{
    if (!peers::snapshot_asked())
        return;
    viewer.getCamera()->setFinalDrawCallback(new Snapshot);
    viewer.frame();
}

// The draw case: the box geometry built once, count transforms over it, the viewer's light, the
// shared camera, then warm-up and timed frames.
int draw(const peers::Args& args)
{
    osgViewer::Viewer viewer;
    if (!open_viewer(viewer))
        return 1;
    const peers::BoxGeometry box = peers::box_geometry(args.flat);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    for (size_t v = 0; v < box.positions.size() / 3; ++v) {
        vertices->push_back(
            osg::Vec3(box.positions[3 * v], box.positions[3 * v + 1], box.positions[3 * v + 2]));
        normals->push_back(osg::Vec3(box.normals[3 * v], box.normals[3 * v + 1], box.normals[3 * v + 2]));
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices.get());
    geometry->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(new osg::DrawElementsUShort(
        GL_TRIANGLES, static_cast<unsigned>(box.indices.size()), box.indices.data()));
    // Every transform below holds this one geode, so the material and back-face culling on its
    // state set reach every object, and the box geometry exists once.
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry.get());
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
    geode->getOrCreateStateSet()->setAttributeAndModes(material.get());
    geode->getOrCreateStateSet()->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK));

    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (int i = 0; i < args.count; ++i) {
        float x, y, z;
        peers::object_position(i, args.count, args.out_of_view, x, y, z);
        osg::ref_ptr<osg::MatrixTransform> transform =
            new osg::MatrixTransform(osg::Matrix::translate(x, y, z));
        transform->addChild(geode.get());
        root->addChild(transform.get());
    }
    viewer.setSceneData(root.get());
    // One light: the viewer's own, placed in the world.
    viewer.setLightingMode(osg::View::SKY_LIGHT);
    // w = 1 makes this a point light at kLightPosition rather than a direction.
    viewer.getLight()->setPosition(
        osg::Vec4(peers::kLightPosition[0], peers::kLightPosition[1], peers::kLightPosition[2], 1.0f));
    osg::Camera* camera = viewer.getCamera();
    camera->setProjectionMatrixAsPerspective(peers::kFovY, double(peers::kWidth) / peers::kHeight,
                                             peers::kNear, peers::kFar);
    camera->setViewMatrixAsLookAt(osg::Vec3(0, 0, 0), osg::Vec3(0, 0, -1), osg::Vec3(0, 1, 0));
    // realize opens the window before timing starts, so its set-up falls outside the measured
    // frames.
    viewer.realize();
    peers::report("frame_ms", peers::time_frames([&] { viewer.frame(); }));
    snapshot(viewer);
    return 0;
}

int load(const peers::Args& args)
{
    // The reader plug-in is opened beforehand: the load alone is measured.
    osgDB::Registry* registry = osgDB::Registry::instance();
    // The library name comes from the file's extension, so the matching reader plug-in is loaded
    // here.
    registry->loadLibrary(registry->createLibraryNameForFile(args.file));
    peers::LoadMeter meter;
    // readRefNodeFile yields an invalid ref_ptr when the file cannot be read, which the meter
    // records as ok 0.
    osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(args.file);
    meter.finish(node.valid());
    return node.valid() ? 0 : 1;
}

int model(const peers::Args& args)
{
    osgViewer::Viewer viewer;
    if (!open_viewer(viewer))
        return 1;
    osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(args.file);
    if (!node)
        return 1;
    // The visitor walks the loaded graph and collects one bounding box, with the transforms along
    // the way applied.
    osg::ComputeBoundsVisitor bounds_visitor;
    node->accept(bounds_visitor);
    const osg::BoundingBox& bounds = bounds_visitor.getBoundingBox();
    const float lo[3] = {bounds.xMin(), bounds.yMin(), bounds.zMin()};
    const float hi[3] = {bounds.xMax(), bounds.yMax(), bounds.zMax()};
    const peers::Framing f = peers::frame_model(lo, hi);

    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, peers::compat_model_vertex_shader()));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, peers::compat_model_pixel_shader()));
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(node.get());
    osg::StateSet* state = root->getOrCreateStateSet();
    // OVERRIDE on the root's state set makes this program and back-face culling win over whatever
    // programs or cull modes the file's own state sets carry.
    state->setAttributeAndModes(program.get(), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK),
                                osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    const osg::Matrix view = osg::Matrix::lookAt(osg::Vec3(f.eye[0], f.eye[1], f.eye[2]),
                                                 osg::Vec3(f.center[0], f.center[1], f.center[2]),
                                                 osg::Vec3(f.up[0], f.up[1], f.up[2]));
    // The same view matrix places the camera and moves the light into view space, where the pixel
    // shader compares it with view-space positions. OSG multiplies the row vector on the left, so
    // the matrix's translation applies.
    const osg::Vec3 light = osg::Vec3(f.light[0], f.light[1], f.light[2]) * view;
    state->addUniform(new osg::Uniform("view_light_position", light));
    viewer.setSceneData(root.get());
    osg::Camera* camera = viewer.getCamera();
    // Near and far follow the model's radius, 0.01 r and 20 r, with the eye 3.1 r from the center.
    camera->setProjectionMatrixAsPerspective(peers::kModelFovY, double(peers::kWidth) / peers::kHeight,
                                             f.radius * 0.01, f.radius * 20.0);
    camera->setViewMatrix(view);
    viewer.realize();
    peers::report("fps", peers::model_fps([&] { viewer.frame(); }));
    snapshot(viewer);
    return 0;
}

} // namespace

// Any mode that parses and is neither draw nor load is model.
int main(int argc, char** argv)
{
    peers::Args args;
    if (!peers::parse_args(argc, argv, args))
        return peers::usage(argv[0]);
    if (args.mode == "draw")
        return draw(args);
    if (args.mode == "load")
        return load(args);
    return model(args);
}
