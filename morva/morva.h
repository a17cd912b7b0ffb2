#pragma once

// The whole public interface of the engine.
#include <morva/core/core.h>
#include <morva/core/global_id.h>
#include <morva/core/kernel.h>
#include <morva/core/log.h>
#include <morva/core/plugin.h>
#include <morva/core/plugin_families.h>
#include <morva/core/plugin_mgr.h>
#include <morva/core/thread.h>
#include <morva/core/thread_lock.h>
#include <morva/core/timer.h>
#include <morva/loaders/loader3d.h>
#include <morva/core/opencl_plugin.h>
#include <morva/shading/image.h>
#include <morva/shading/image_codec.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/net/socket.h>
#include <morva/net/socket_core.h>
#include <morva/net/tcp_server.h>
