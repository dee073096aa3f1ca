#include "platform/GLES1Context.h"

#include <GLES/glext.h>
#include <gtest/gtest.h>

namespace {

TEST(GLES1ContextTest, ReadsBackUprightFromACompleteFramebuffer) {
  auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid()) << context->errorString().toStdString();
  GLuint fb = 0, rb = 0;
  ASSERT_EQ(context->createFramebuffer(64, 32, &fb, &rb), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
  EXPECT_NE(fb, 0u);
  EXPECT_NE(rb, 0u);
  glViewport(0, 0, 64, 32);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Green in GL's bottom-left quadrant (rows counted from the bottom).
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 32, 16);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const QImage image = context->readPixels(64, 32);
  ASSERT_EQ(image.size(), QSize(64, 32));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(image.pixel(2, 30), qRgb(0, 255, 0)) << "bottom left of the picture";
  EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0)) << "top left";
  EXPECT_EQ(image.pixel(60, 30), qRgb(255, 0, 0)) << "bottom right";
  context->deleteFramebuffer(&fb, &rb);
  EXPECT_EQ(fb, 0u);
  EXPECT_EQ(rb, 0u);
}

TEST(GLES1ContextTest, ImpossibleSizesGiveAnIncompleteFramebuffer) {
  auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid());
  const GLsizei tooLarge = context->maxRenderbufferSize() + 1;
  for (auto [w, h] : {std::pair<GLsizei, GLsizei>{0, 0}, {tooLarge, 4}, {4, tooLarge}}) {
    GLuint fb = 0, rb = 0;
    EXPECT_NE(context->createFramebuffer(w, h, &fb, &rb), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES))
        << w << " x " << h;
    context->deleteFramebuffer(&fb, &rb);
  }
  EXPECT_TRUE(context->readPixels(0, 10).isNull());
}

}  // namespace
