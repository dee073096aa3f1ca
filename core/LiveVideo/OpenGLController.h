// The live renderer: draws each camera frame through the live morph mesh into the
// live view, on OpenGL ES 2.0 in an offscreen context of its own. The frame (NV12,
// landscape, see VideoSampleBuffer) is turned a quarter turn clockwise and cropped so
// that it fills the portrait view without distortion; with the front camera the
// picture is mirrored. Each frame is read back once: latestFrame() is that picture,
// which the view shows and the recorder records.
//
// Call setup() once, then displayVideo() for every frame to show. The mesh follows
// the face in the photo session (KelvoMorphModel); a new frame size rebuilds the
// model and resets the session's eye and mouth points. Failures are logged and the
// frame is drawn with what exists, or not at all without a texture cache.
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "core/LiveVideo/KelvoMorphModel.h"
#include "core/LiveVideo/OpenGLView.h"
#include "core/LiveVideo/RenderedFrame.h"
#include "platform/GLES2Context.h"

class VideoSampleBuffer;
class VideoTextureCache;

class OpenGLController {
 public:
  OpenGLController();
  ~OpenGLController();
  OpenGLController(const OpenGLController&) = delete;
  OpenGLController& operator=(const OpenGLController&) = delete;

  // The context, the view (the main screen's bounds, at the screen's scale), the
  // shaders and the texture cache.
  void setup();
  void setupGL();
  bool loadShaders();
  // Compiles the shader file into *shader (0 on failure).
  bool compileShader(GLuint* shader, GLenum type, const QString& file);
  bool linkProgram(GLuint program);

  // Whether setup() made all that drawing needs: the context, the shaders, the
  // texture cache. Without it every frame is lost and the view stays black.
  bool canDraw() const;
  // Draws the frame and reads it back into latestFrame() and the view.
  void displayVideo(const VideoSampleBuffer& frame);

  void setupBuffers();
  void updateBuffers();
  void updateVertex();
  void updateTexture();
  void cleanUpTextures();
  // Puts the session's eyes and mouth at (0, 0): the mesh then deforms nothing.
  void resetFacePosition();

  bool frontCamera() const { return frontCamera_; }
  void setFrontCamera(bool front) { frontCamera_ = front; }

  // The view showing the frames; created by setup(). Whoever adds it to a screen
  // owns it from then on; the controller deletes it only while it has no parent.
  OpenGLView* view() const { return view_; }

  // The last frame drawn, and its picture alone (null before the first frame).
  const RenderedFrame& latestFrame() const { return latest_; }
  QImage snapshot() const { return latest_.image; }

  // What the mesh is drawn with, for tests and tools.
  int numTriangles() const { return numTriangles_; }
  const std::vector<float>& vertices() const { return vertices_; }
  const std::vector<float>& textCoords() const { return textCoords_; }
  const KelvoMorphModel* kelvoMorphModel() const { return kelvoMorphModel_.get(); }

 private:
  // A picture of the framebuffer's size that no one else holds, to read into.
  QImage takeReadBackPicture(int width, int height);
  bool drawableSize(int* width, int* height) const;

  std::unique_ptr<GLES2Context> context_;
  GLuint program_ = 0;
  GLint samplerY_ = -1;
  GLint samplerUV_ = -1;
  std::unique_ptr<VideoTextureCache> videoTextureCache_;
  unsigned textureWidth_ = 0;
  unsigned textureHeight_ = 0;
  std::unique_ptr<KelvoMorphModel> kelvoMorphModel_;
  std::vector<float> vertices_;
  std::vector<float> textCoords_;
  int numTriangles_ = 0;
  bool frontCamera_ = false;
  QPointer<OpenGLView> view_;
  RenderedFrame latest_;
  // Read-back pictures, reused once the view and the recorder let go of them.
  std::vector<QImage> readBackPool_;
};
