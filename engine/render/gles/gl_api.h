#pragma once

#include <string>

// The OpenGL ES 3.0 entry points the renderer uses, loaded at run time through the window
// system's lookup (SDL_GL_GetProcAddress on the desktop, eglGetProcAddress on Android). Loading
// them rather than linking libGLESv2 lets one renderer serve a GLES 3.0 context and a desktop
// GL 3.3 core one alike; every function here exists in both with the same meaning.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl3.h>

namespace viza::gles {

// The list of entry points: name without the "gl" prefix, and its pointer type.
#define VIZA_GL_FUNCTIONS(X)                                     \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC)                     \
    X(AttachShader, PFNGLATTACHSHADERPROC)                       \
    X(BindBuffer, PFNGLBINDBUFFERPROC)                           \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                 \
    X(BindTexture, PFNGLBINDTEXTUREPROC)                         \
    X(BindVertexArray, PFNGLBINDVERTEXARRAYPROC)                 \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)             \
    X(BlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                 \
    X(BufferData, PFNGLBUFFERDATAPROC)                           \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)   \
    X(Clear, PFNGLCLEARPROC)                                     \
    X(ClearColor, PFNGLCLEARCOLORPROC)                           \
    X(ColorMask, PFNGLCOLORMASKPROC)                             \
    X(CompileShader, PFNGLCOMPILESHADERPROC)                     \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC)                     \
    X(CreateShader, PFNGLCREATESHADERPROC)                       \
    X(CullFace, PFNGLCULLFACEPROC)                               \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC)                     \
    X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)           \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC)                     \
    X(DeleteShader, PFNGLDELETESHADERPROC)                       \
    X(DeleteTextures, PFNGLDELETETEXTURESPROC)                   \
    X(DeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)           \
    X(DepthFunc, PFNGLDEPTHFUNCPROC)                             \
    X(DepthMask, PFNGLDEPTHMASKPROC)                             \
    X(Disable, PFNGLDISABLEPROC)                                 \
    X(DrawArrays, PFNGLDRAWARRAYSPROC)                           \
    X(DrawBuffers, PFNGLDRAWBUFFERSPROC)                         \
    X(DrawElements, PFNGLDRAWELEMENTSPROC)                       \
    X(DrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)     \
    X(Enable, PFNGLENABLEPROC)                                   \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(Finish, PFNGLFINISHPROC)                                   \
    X(Flush, PFNGLFLUSHPROC)                                     \
    X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)       \
    X(FrontFace, PFNGLFRONTFACEPROC)                             \
    X(GenBuffers, PFNGLGENBUFFERSPROC)                           \
    X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                 \
    X(GenTextures, PFNGLGENTEXTURESPROC)                         \
    X(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                 \
    X(GenerateMipmap, PFNGLGENERATEMIPMAPPROC)                   \
    X(GetError, PFNGLGETERRORPROC)                               \
    X(GetIntegerv, PFNGLGETINTEGERVPROC)                         \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)             \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC)                       \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)               \
    X(GetShaderiv, PFNGLGETSHADERIVPROC)                         \
    X(GetString, PFNGLGETSTRINGPROC)                             \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)           \
    X(LinkProgram, PFNGLLINKPROGRAMPROC)                         \
    X(PixelStorei, PFNGLPIXELSTOREIPROC)                         \
    X(PolygonOffset, PFNGLPOLYGONOFFSETPROC)                     \
    X(ReadBuffer, PFNGLREADBUFFERPROC)                           \
    X(ReadPixels, PFNGLREADPIXELSPROC)                           \
    X(Scissor, PFNGLSCISSORPROC)                                 \
    X(ShaderSource, PFNGLSHADERSOURCEPROC)                       \
    X(TexImage2D, PFNGLTEXIMAGE2DPROC)                           \
    X(TexParameteri, PFNGLTEXPARAMETERIPROC)                     \
    X(TexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                     \
    X(Uniform1f, PFNGLUNIFORM1FPROC)                             \
    X(Uniform1i, PFNGLUNIFORM1IPROC)                             \
    X(Uniform2f, PFNGLUNIFORM2FPROC)                             \
    X(Uniform3f, PFNGLUNIFORM3FPROC)                             \
    X(Uniform4f, PFNGLUNIFORM4FPROC)                             \
    X(Uniform4fv, PFNGLUNIFORM4FVPROC)                           \
    X(UniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)               \
    X(UniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)               \
    X(UseProgram, PFNGLUSEPROGRAMPROC)                           \
    X(VertexAttribDivisor, PFNGLVERTEXATTRIBDIVISORPROC)         \
    X(VertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)       \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)         \
    X(Viewport, PFNGLVIEWPORTPROC)

// One table per context. Not thread-safe: use it on the thread whose context is current.
struct GlApi {
#define VIZA_GL_MEMBER(name, type) type name = nullptr;
    VIZA_GL_FUNCTIONS(VIZA_GL_MEMBER)
#undef VIZA_GL_MEMBER

    using Lookup = void* (*)(const char* name);
    // Fills the table through `lookup` (with the "gl" prefix added). Returns false and names the
    // first missing entry point in `error` when the context lacks one.
    bool load(Lookup lookup, std::string& error);
};

}  // namespace viza::gles
