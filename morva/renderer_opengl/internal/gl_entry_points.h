// SPDX-License-Identifier: MIT
#pragma once

// The OpenGL entry points beyond 1.x that the renderer resolves by name when
// it starts. Only renderer sources include this header: it brings in the
// OpenGL headers.

#include <GL/gl.h>
#include <GL/glext.h>

namespace morva {

// The system gl.h claims OpenGL 1.3, which hides glext.h's pointer type for
// this one compatibility entry point.
typedef void(APIENTRYP MORVA_PFNGLCLIENTACTIVETEXTUREPROC)(GLenum texture);

// When true, every resolution writes "FETCHED OK." / "NOT AVAILABLE!" to the
// log and to standard output. Set by MORVA_Renderer_OpenGL_Func::init.
extern bool g_morva_display_gl_func_ptr;

// Address of an OpenGL entry point, or null. A non-null address does not
// mean the driver offers the function (some return a stub for any name):
// feature decisions belong to GlFeatures.
void* _morva_get_proc_address(const char* name);
// The same lookup without the report, for the few entry points outside the
// table: through eglGetProcAddress when the current context is EGL's (a
// headless window), else through GLX. The only place where the OpenGL back
// end calls GLX or EGL.
void* gl_lookup_proc(const char* name);

// True when the calling thread has an OpenGL context current. Without one
// (its render window killed, or never initialised) the driver drops every
// call without a word, so operations that create or bind objects check
// first and fail rather than report a success that never happened.
bool gl_context_current();

// True when the driver's binding `binding` (GL_CURRENT_PROGRAM, ...) is
// still `name`: what the renderer left there is undone only then, so that
// what a host bound since stays.
bool still_bound(GLenum binding, GLuint name);

// Every entry point of the table, in table order: X(pointer type, name).
#define MORVA_GL_ENTRY_POINTS(X)                                                                             \
    X(PFNGLDRAWARRAYSINSTANCEDARBPROC, glDrawArraysInstancedARB)                                             \
    X(PFNGLDRAWELEMENTSINSTANCEDARBPROC, glDrawElementsInstancedARB)                                         \
    X(PFNGLVERTEXATTRIBDIVISORARBPROC, glVertexAttribDivisorARB)                                             \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                               \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                               \
    X(PFNGLGETBUFFERSUBDATAPROC, glGetBufferSubData)                                                         \
    X(PFNGLMAPBUFFERPROC, glMapBuffer)                                                                       \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                                   \
    X(PFNGLGETBUFFERPARAMETERIVPROC, glGetBufferParameteriv)                                                 \
    X(PFNGLBINDBUFFERBASEPROC, glBindBufferBase)                                                             \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                                             \
    X(PFNGLFLUSHMAPPEDBUFFERRANGEPROC, glFlushMappedBufferRange)                                             \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                               \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                               \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                     \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                 \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                                                                 \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                   \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                 \
    X(PFNGLVALIDATEPROGRAMPROC, glValidateProgram)                                                           \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                     \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                       \
    X(PFNGLUNIFORM2IPROC, glUniform2i)                                                                       \
    X(PFNGLUNIFORM3IPROC, glUniform3i)                                                                       \
    X(PFNGLUNIFORM4IPROC, glUniform4i)                                                                       \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv)                                                                     \
    X(PFNGLUNIFORM2IVPROC, glUniform2iv)                                                                     \
    X(PFNGLUNIFORM3IVPROC, glUniform3iv)                                                                     \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv)                                                                     \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                       \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                       \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                                       \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                       \
    X(PFNGLUNIFORM1DPROC, glUniform1d)                                                                       \
    X(PFNGLUNIFORM2DPROC, glUniform2d)                                                                       \
    X(PFNGLUNIFORM3DPROC, glUniform3d)                                                                       \
    X(PFNGLUNIFORM4DPROC, glUniform4d)                                                                       \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv)                                                                     \
    X(PFNGLUNIFORM2FVPROC, glUniform2fv)                                                                     \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                                     \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                                     \
    X(PFNGLUNIFORM1DVPROC, glUniform1dv)                                                                     \
    X(PFNGLUNIFORM2DVPROC, glUniform2dv)                                                                     \
    X(PFNGLUNIFORM3DVPROC, glUniform3dv)                                                                     \
    X(PFNGLUNIFORM4DVPROC, glUniform4dv)                                                                     \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                                                         \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                         \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                                                       \
    X(PFNGLVERTEXATTRIB1FPROC, glVertexAttrib1f)                                                             \
    X(PFNGLVERTEXATTRIB1FVPROC, glVertexAttrib1fv)                                                           \
    X(PFNGLVERTEXATTRIB2FVPROC, glVertexAttrib2fv)                                                           \
    X(PFNGLVERTEXATTRIB3FVPROC, glVertexAttrib3fv)                                                           \
    X(PFNGLVERTEXATTRIB4FVPROC, glVertexAttrib4fv)                                                           \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                           \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                         \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                     \
    X(PFNGLISPROGRAMPROC, glIsProgram)                                                                       \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                       \
    X(PFNGLUNIFORM1UIPROC, glUniform1ui)                                                                     \
    X(PFNGLUNIFORM2UIPROC, glUniform2ui)                                                                     \
    X(PFNGLUNIFORM3UIPROC, glUniform3ui)                                                                     \
    X(PFNGLUNIFORM4UIPROC, glUniform4ui)                                                                     \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, glVertexAttribIPointer)                                                 \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                   \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                 \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                 \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                 \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                               \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                   \
    X(MORVA_PFNGLCLIENTACTIVETEXTUREPROC, glClientActiveTexture)                                             \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                               \
    X(PFNGLDRAWRANGEELEMENTSPROC, glDrawRangeElements)                                                       \
    X(PFNGLSAMPLECOVERAGEPROC, glSampleCoverage)                                                             \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                                                               \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                                             \
    X(PFNGLCLEARBUFFERIVPROC, glClearBufferiv)                                                               \
    X(PFNGLCLEARBUFFERUIVPROC, glClearBufferuiv)                                                             \
    X(PFNGLCLEARBUFFERFVPROC, glClearBufferfv)                                                               \
    X(PFNGLCLEARBUFFERFIPROC, glClearBufferfi)                                                               \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                           \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                     \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                         \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                         \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                                   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                             \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                           \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)                             \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                   \
    X(PFNGLDISPATCHCOMPUTEPROC, glDispatchCompute)                                                           \
    X(PFNGLDISPATCHCOMPUTEINDIRECTPROC, glDispatchComputeIndirect)                                           \
    X(PFNGLBINDIMAGETEXTUREPROC, glBindImageTexture)                                                         \
    X(PFNGLMEMORYBARRIERPROC, glMemoryBarrier)                                                               \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                           \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                     \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                           \
    X(PFNGLISVERTEXARRAYPROC, glIsVertexArray)                                                               \
    X(PFNGLTEXIMAGE2DMULTISAMPLEPROC, glTexImage2DMultisample)                                               \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                                                     \
    X(PFNGLGETTEXTUREHANDLEARBPROC, glGetTextureHandleARB)                                                   \
    X(PFNGLGETTEXTURESAMPLERHANDLEARBPROC, glGetTextureSamplerHandleARB)                                     \
    X(PFNGLMAKETEXTUREHANDLERESIDENTARBPROC, glMakeTextureHandleResidentARB)                                 \
    X(PFNGLMAKETEXTUREHANDLENONRESIDENTARBPROC, glMakeTextureHandleNonResidentARB)                           \
    X(PFNGLGETIMAGEHANDLEARBPROC, glGetImageHandleARB)                                                       \
    X(PFNGLMAKEIMAGEHANDLERESIDENTARBPROC, glMakeImageHandleResidentARB)                                     \
    X(PFNGLMAKEIMAGEHANDLENONRESIDENTARBPROC, glMakeImageHandleNonResidentARB)                               \
    X(PFNGLUNIFORMHANDLEUI64ARBPROC, glUniformHandleui64ARB)                                                 \
    X(PFNGLUNIFORMHANDLEUI64VARBPROC, glUniformHandleui64vARB)                                               \
    X(PFNGLPROGRAMUNIFORMHANDLEUI64ARBPROC, glProgramUniformHandleui64ARB)                                   \
    X(PFNGLPROGRAMUNIFORMHANDLEUI64VARBPROC, glProgramUniformHandleui64vARB)                                 \
    X(PFNGLISTEXTUREHANDLERESIDENTARBPROC, glIsTextureHandleResidentARB)                                     \
    X(PFNGLISIMAGEHANDLERESIDENTARBPROC, glIsImageHandleResidentARB)                                         \
    X(PFNGLVERTEXATTRIBL1UI64ARBPROC, glVertexAttribL1ui64ARB)                                               \
    X(PFNGLVERTEXATTRIBL1UI64VARBPROC, glVertexAttribL1ui64vARB)                                             \
    X(PFNGLGETVERTEXATTRIBLUI64VARBPROC, glGetVertexAttribLui64vARB)                                         \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, glGetUniformBlockIndex)                                                 \
    X(PFNGLGETACTIVEUNIFORMBLOCKIVPROC, glGetActiveUniformBlockiv)                                           \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, glUniformBlockBinding)                                                   \
    X(PFNGLGETINTEGERI_VPROC, glGetIntegeri_v)

// Holds one function pointer per line of MORVA_GL_ENTRY_POINTS. Each member is named exactly like
// its OpenGL function and typed with that function's pointer type, so renderer code calls through
// a member, e.g. the table's glBindBuffer(GL_ARRAY_BUFFER, name). Entry points that a context
// lacks stay null after init, and init still returns true. A caller therefore checks the matching
// GlFeatures answer before calling through a member. entry_point_name and entry_point reach the
// same entries by index, so the whole table can be walked without naming each member.
struct MORVA_Renderer_OpenGL_Func {
    // Starts at 0 from its initialiser, before the constructor's call to clear(). It is a byte,
    // not one of the table's pointers, so it is not counted in kEntryPointCount.
    unsigned char loaded = 0;
// For X(type, name) this writes one member, type name = nullptr; so X(PFNGLBINDBUFFERPROC,
// glBindBuffer) becomes PFNGLBINDBUFFERPROC glBindBuffer = nullptr;. Every pointer is therefore
// null as soon as the object exists, before clear() runs. The helper name is defined for the next
// line only and undefined right after it, so it cannot clash with any other expansion of the same
// list.
#define MORVA_GL_DECLARE_ENTRY(type, name) type name = nullptr;
    // Expands the whole list in place, so the members follow table order: the first is
    // glDrawArraysInstancedARB and the last is glGetIntegeri_v. Adding an entry point takes one X
    // line in MORVA_GL_ENTRY_POINTS with its pointer type. A pointer type that the system glext.h
    // hides must be declared first, as MORVA_PFNGLCLIENTACTIVETEXTUREPROC is, or this expansion
    // will not compile.
    MORVA_GL_ENTRY_POINTS(MORVA_GL_DECLARE_ENTRY)
#undef MORVA_GL_DECLARE_ENTRY

    MORVA_Renderer_OpenGL_Func() { clear(); }
    // Resolves every entry point in table order; always true (a missing
    // entry point is not an error).
    bool init(bool log_entry_points);
    // Called by the constructor. What it sets is defined with it, on top of the null pointers and
    // zero loaded that the member initialisers already give.
    void clear();

    // The number of X lines in MORVA_GL_ENTRY_POINTS: 126, from glDrawArraysInstancedARB at index
    // 0 to glGetIntegeri_v at index 125. It is a literal, not derived from the list, so adding or
    // removing an entry point means changing it too. Valid indices for entry_point_name and
    // entry_point are 0 to 125; any index of 126 or more is past the end.
    static constexpr int kEntryPointCount = 126;
    // Name of entry point i in table order, null past the end.
    static const char* entry_point_name(int i);
    // Resolved address of entry point i, null past the end or when unresolved.
    void* entry_point(int i) const;
};

} // namespace morva
