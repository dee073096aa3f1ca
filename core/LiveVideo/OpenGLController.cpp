#include "core/LiveVideo/OpenGLController.h"

#include <QFile>
#include <algorithm>
#include <utility>

#include "core/engine/ChoicesManager.h"
#include "core/engine/Utils.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/VideoTextureCache.h"
#include "platform/camera/VideoSampleBuffer.h"

namespace {

// Read-back pictures kept for reuse: one on screen, one being recorded, one spare.
constexpr std::size_t kReadBackPictures = 3;

const char* shaderKind(GLenum type) { return type == GL_VERTEX_SHADER ? "vertex" : "fragment"; }

}  // namespace

OpenGLController::OpenGLController() = default;

OpenGLController::~OpenGLController() {
  if (context_ && context_->isValid()) {
    GLES2Context::Current current(*context_);
    if (current.ok()) {
      videoTextureCache_.reset();
      if (program_ != 0) glDeleteProgram(program_);
    }
  }
  if (view_ && view_->parent() == nullptr) delete view_.data();
}

void OpenGLController::setup() {
  context_ = GLES2Context::create();
  if (!context_->isValid()) {
    Log::write(QStringLiteral("Failed to create ES context"));
    Log::write(context_->errorString());
  }
  const DeviceProfile profile = DeviceProfile::current();
  if (!view_) view_ = new OpenGLView(RectF(PointF(), profile.screenBounds));
  view_->setContentScaleFactor(profile.scale > 0.0f ? profile.scale : 1.0f);
  Log::writef("processorCount %i", profile.processorCount);
  Log::writef("contentScaleFactor %f", double(view_->contentScaleFactor()));
  if (!context_->isValid()) return;
  setupGL();
  GLES2Context::Current current(*context_);
  QString error;
  if (current.ok()) videoTextureCache_ = VideoTextureCache::create(*context_, &error);
  if (!videoTextureCache_) {
    Log::writef("Error at CVOpenGLESTextureCacheCreate %d", current.ok() ? int(glGetError()) : -1);
    if (!error.isEmpty()) Log::write(error);
  }
}

bool OpenGLController::canDraw() const {
  return context_ && context_->isValid() && program_ != 0 && videoTextureCache_;
}

void OpenGLController::setupGL() {
  GLES2Context::Current current(*context_);
  if (!current.ok()) return;
  if (!loadShaders()) return;
  glUseProgram(program_);
  glUniform1i(samplerY_, 0);
  glUniform1i(samplerUV_, 1);
}

bool OpenGLController::loadShaders() {
  GLuint vertexShader = 0, fragmentShader = 0;
  program_ = glCreateProgram();
  const QString vertexPath = ResourceLoader::pathForResource(QStringLiteral("Shader"), QStringLiteral("vsh"));
  // A program without its shaders draws nothing: it is not kept.
  const auto dropProgram = [this] {
    glDeleteProgram(program_);
    program_ = 0;
  };
  if (!compileShader(&vertexShader, GL_VERTEX_SHADER, vertexPath)) {
    Log::write(QStringLiteral("Failed to compile vertex shader"));
    dropProgram();
    return false;
  }
  const QString fragmentPath = ResourceLoader::pathForResource(QStringLiteral("Shader"), QStringLiteral("fsh"));
  if (!compileShader(&fragmentShader, GL_FRAGMENT_SHADER, fragmentPath)) {
    Log::write(QStringLiteral("Failed to compile fragment shader"));
    glDeleteShader(vertexShader);
    dropProgram();
    return false;
  }
  glAttachShader(program_, vertexShader);
  glAttachShader(program_, fragmentShader);
  glBindAttribLocation(program_, 0, "position");
  glBindAttribLocation(program_, 1, "texCoord");
  if (!linkProgram(program_)) {
    Log::writef("Failed to link program: %d", int(program_));
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    dropProgram();
    return false;
  }
  samplerY_ = glGetUniformLocation(program_, "SamplerY");
  samplerUV_ = glGetUniformLocation(program_, "SamplerUV");
  glDetachShader(program_, vertexShader);
  glDeleteShader(vertexShader);
  glDetachShader(program_, fragmentShader);
  glDeleteShader(fragmentShader);
  return true;
}

bool OpenGLController::compileShader(GLuint* shader, GLenum type, const QString& file) {
  *shader = 0;
  QFile source(file);
  if (file.isEmpty() || !source.open(QIODevice::ReadOnly)) {
    Log::write(QStringLiteral("Failed to load %1 shader").arg(QLatin1String(shaderKind(type))));
    return false;
  }
  const QByteArray text = source.readAll();
  const char* pointer = text.constData();
  const GLint length = static_cast<GLint>(text.size());
  *shader = glCreateShader(type);
  glShaderSource(*shader, 1, &pointer, &length);
  glCompileShader(*shader);
  GLint status = 0;
  glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
  if (status == 0) {
    char info[1024] = {};
    glGetShaderInfoLog(*shader, sizeof info, nullptr, info);
    Log::write(QStringLiteral("%1 shader: %2").arg(QLatin1String(shaderKind(type)), QString::fromUtf8(info).trimmed()));
    glDeleteShader(*shader);
    *shader = 0;
    return false;
  }
  return true;
}

bool OpenGLController::linkProgram(GLuint program) {
  glLinkProgram(program);
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  return status != 0;
}

void OpenGLController::displayVideo(const VideoSampleBuffer& frame) {
  if (frame.isNull()) return;
  if (!videoTextureCache_) {
    Log::write(QStringLiteral("No video texture cache"));
    return;
  }
  GLES2Context::Current current(*context_);
  if (!current.ok()) return;
  const auto width = static_cast<unsigned>(frame.width());
  const auto height = static_cast<unsigned>(frame.height());
  if (width == textureWidth_ && height == textureHeight_) {
    updateBuffers();
  } else {
    textureWidth_ = width;
    textureHeight_ = height;
    setupBuffers();
  }
  int drawWidth = 0, drawHeight = 0;
  if (!drawableSize(&drawWidth, &drawHeight) || !context_->prepareFramebuffer(drawWidth, drawHeight)) {
    Log::write(QStringLiteral("live renderer: no framebuffer of %1 x %2 pixels").arg(drawWidth).arg(drawHeight));
    return;
  }
  if (GLenum error = videoTextureCache_->createLumaTexture(frame); error != GL_NO_ERROR)
    Log::writef("KO Texture0 : Error at CVOpenGLESTextureCacheCreateTextureFromImage %d", int(error));
  if (GLenum error = videoTextureCache_->createChromaTexture(frame); error != GL_NO_ERROR)
    Log::writef("KO Texture1 : Error at CVOpenGLESTextureCacheCreateTextureFromImage %d", int(error));

  glViewport(0, 0, drawWidth, drawHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program_);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices_.data());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, textCoords_.data());
  glEnableVertexAttribArray(1);
  if (numTriangles_ > 0) glDrawArrays(GL_TRIANGLES, 0, 3 * numTriangles_);

  QImage picture = takeReadBackPicture(drawWidth, drawHeight);
  if (picture.isNull() || !context_->readPixels(picture)) {
    Log::write(QStringLiteral("live renderer: cannot read the frame back"));
    return;
  }
  latest_ = RenderedFrame{picture, frame.presentationTimeUs()};
  auto slot = std::find_if(readBackPool_.begin(), readBackPool_.end(),
                           [&](const QImage& kept) { return kept.size() != picture.size(); });
  if (slot != readBackPool_.end()) *slot = picture;
  else if (readBackPool_.size() < kReadBackPictures) readBackPool_.push_back(picture);
  view_->setPicture(picture);
}

void OpenGLController::setupBuffers() {
  kelvoMorphModel_ = std::make_unique<KelvoMorphModel>(view_->pixelSize());
  resetFacePosition();
  kelvoMorphModel_->startMorph();
  const std::size_t floats = 6 * kelvoMorphModel_->getSrcTriangles().size();
  vertices_.assign(floats, 0.0f);
  textCoords_.assign(floats, 0.0f);
  // Planes of the new size get new textures.
  cleanUpTextures();
  updateVertex();
  updateTexture();
}

void OpenGLController::updateBuffers() {
  updateVertex();
  updateTexture();
}

void OpenGLController::updateVertex() {
  const SizeF pixels = view_->pixelSize();
  const auto hx = static_cast<float>(static_cast<unsigned>(pixels.width) / 2);
  const auto hy = static_cast<float>(static_cast<unsigned>(pixels.height) / 2);
  kelvoMorphModel_->startMorph();
  const std::vector<KelvoMorphTriangle>& dst = kelvoMorphModel_->getDstTriangles();
  // Both sides come from one index list, so they have the same length.
  numTriangles_ = static_cast<int>(std::min(kelvoMorphModel_->getSrcTriangles().size(), dst.size()));
  vertices_.resize(6 * static_cast<std::size_t>(numTriangles_));
  const float mirror = frontCamera_ ? -1.0f : 1.0f;
  for (int i = 0; i < numTriangles_; ++i) {
    const KelvoMorphTriangle& t = dst[static_cast<std::size_t>(i)];
    float* v = &vertices_[6 * static_cast<std::size_t>(i)];
    const PointF corners[3] = {t.a, t.b, t.c};
    for (int k = 0; k < 3; ++k) {
      v[2 * k] = mirror * ((corners[k].x - hx) / hx);
      v[2 * k + 1] = (corners[k].y - hy) / hy;
    }
  }
}

void OpenGLController::updateTexture() {
  const SizeF pixels = view_->pixelSize();
  const auto e = static_cast<float>(static_cast<unsigned>(pixels.height));
  const auto k = static_cast<float>(static_cast<unsigned>(pixels.width));
  const std::vector<KelvoMorphTriangle>& src = kelvoMorphModel_->getSrcTriangles();
  textCoords_.resize(6 * static_cast<std::size_t>(numTriangles_));

  // Crop the buffer's excess so that the picture fills the view undistorted. The
  // buffer's width runs down the view, its height across it.
  const auto a = static_cast<float>(textureWidth_);
  const auto b = static_cast<float>(textureHeight_);
  const float g = view_->frame().height() / view_->frame().width();
  float t = 1.0f, o = 1.0f;
  if (a / b > g) t = b * g / a;
  else if (a / b < g) o = a / (g * b);
  const float f = (1.0f - t) / 2.0f;
  const float l = (1.0f - o) / 2.0f;

  for (int i = 0; i < numTriangles_; ++i) {
    const KelvoMorphTriangle& tri = src[static_cast<std::size_t>(i)];
    float* c = &textCoords_[6 * static_cast<std::size_t>(i)];
    const PointF corners[3] = {tri.a, tri.b, tri.c};
    for (int n = 0; n < 3; ++n) {
      c[2 * n] = Utils::mapValue(1.0f - corners[n].y / e, 0.0f, 1.0f, f, 1.0f - f);
      c[2 * n + 1] = Utils::mapValue(1.0f - corners[n].x / k, 0.0f, 1.0f, l, 1.0f - l);
    }
  }
}

void OpenGLController::cleanUpTextures() {
  if (videoTextureCache_) videoTextureCache_->flush();
}

void OpenGLController::resetFacePosition() {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setEyeLPos(PointF(0.0f, 0.0f));
  choices.setEyeRPos(PointF(0.0f, 0.0f));
  choices.setMouthPos(PointF(0.0f, 0.0f));
}

QImage OpenGLController::takeReadBackPicture(int width, int height) {
  for (QImage& kept : readBackPool_) {
    // Only a picture nobody else holds may be written: a later frame must not change
    // a picture the view or the recorder still has.
    if (kept.width() == width && kept.height() == height && kept.isDetached()) return std::exchange(kept, QImage());
  }
  return QImage(width, height, QImage::Format_ARGB32_Premultiplied);
}

bool OpenGLController::drawableSize(int* width, int* height) const {
  const SizeF pixels = view_->pixelSize();
  *width = static_cast<int>(static_cast<unsigned>(pixels.width));
  *height = static_cast<int>(static_cast<unsigned>(pixels.height));
  return *width > 0 && *height > 0;
}
