/*
 * Tests the GLES1Context off-screen context. A context from create() builds a colour framebuffer,
 * which is cleared with plain GLES 1 calls, read back as an upright QImage and then deleted.
 * Contexts lent by checkOut() through Pooled holders are checked for reuse once released, for
 * reset GL state, for a kept framebuffer that prepareFramebuffer() resizes, and for distinct
 * contexts while holders overlap. The global gl calls only reach the framebuffer that readPixels
 * reads if the context under test is current on the calling thread.
 */
#include "platform/GLES1Context.h"

#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(GLES1ContextTest, ReadsBackUprightFromACompleteFramebuffer) {
  auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid()) << context->errorString().toStdString();
  GLuint fb = 0, rb = 0;
  // The status is returned, and the framebuffer and renderbuffer names are written through the
  // pointers.
  ASSERT_EQ(context->createFramebuffer(64, 32, &fb, &rb), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
  EXPECT_NE(fb, 0u);
  EXPECT_NE(rb, 0u);
  glViewport(0, 0, 64, 32);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Green in GL's bottom-left quadrant (rows counted from the bottom).
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom, so this covers x 0 to 31 and the lowest rows 0 to 15.
  glScissor(0, 0, 32, 16);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const QImage image = context->readPixels(64, 32);
  ASSERT_EQ(image.size(), QSize(64, 32));
  // Alpha is 255, so the premultiplied pixels compare equal to plain qRgb values.
  EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  // QImage row 30 of 32 is GL row 1, inside the green quadrant, so readPixels must flip the rows.
  // Row 2 is GL row 29, which stays red, and x 60 lies past the scissor's 32 columns.
  EXPECT_EQ(image.pixel(2, 30), qRgb(0, 255, 0)) << "bottom left of the picture";
  EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0)) << "top left";
  EXPECT_EQ(image.pixel(60, 30), qRgb(255, 0, 0)) << "bottom right";
  // Deleting also zeroes both names.
  context->deleteFramebuffer(&fb, &rb);
  EXPECT_EQ(fb, 0u);
  EXPECT_EQ(rb, 0u);
}

TEST(GLES1ContextTest, ImpossibleSizesGiveAnIncompleteFramebuffer) {
  auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid());
  const GLsizei tooLarge = context->maxRenderbufferSize() + 1;
  // These are a zero size, and each dimension one past the largest renderbuffer.
  for (auto [w, h] : {std::pair<GLsizei, GLsizei>{0, 0}, {tooLarge, 4}, {4, tooLarge}}) {
    GLuint fb = 0, rb = 0;
    EXPECT_NE(context->createFramebuffer(w, h, &fb, &rb), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES))
        << w << " x " << h;
    // Deletion runs after a failed create too, since some names may already be set.
    context->deleteFramebuffer(&fb, &rb);
  }
  // A zero width gives a null picture, not an empty one.
  EXPECT_TRUE(context->readPixels(0, 10).isNull());
}

// Whatever the previous holder left behind, a context comes out of the pool as new.
TEST(GLES1ContextPoolTest, ReusedContextComesBackWithTheStateOfANewOne) {
  GLES1Context* first = nullptr;
  // The Pooled holder goes back to the pool when the lambda ends, and join() makes that happen
  // before the checkOut below.
  std::thread([&first] {
    GLES1Context::Pooled context = GLES1Context::checkOut();
    ASSERT_TRUE(context->isValid()) << context->errorString().toStdString();
    first = context.get();
    ASSERT_EQ(context->prepareFramebuffer(16, 8), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
    glMatrixMode(GL_TEXTURE);
    glScalef(0.5f, 0.5f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glTranslatef(1.0f, 0.0f, 0.0f);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Using GL_INVALID_ENUM as the target raises an error that nobody reads here.
    glBindTexture(GL_INVALID_ENUM, 0);  // leaves an error pending
  }).join();

  GLES1Context::Pooled context = GLES1Context::checkOut();
  ASSERT_TRUE(context->isValid());
  EXPECT_EQ(context.get(), first) << "the idle context is lent again";
  // Checking out must drain the error left by the previous holder.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLfloat clear[4] = {}, colour[4] = {}, textureMatrix[16] = {}, projection[16] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(clear[i], 0.0f);
    // These are the GL defaults: a clear colour of 0 and a current colour of 1.
    EXPECT_EQ(colour[i], 1.0f);
  }
  for (int i = 0; i < 16; ++i) {
    // In a column-major 4 x 4 identity the ones sit at 0, 5, 10 and 15, the indices where i % 5 ==
    // 0.
    const float identity = i % 5 == 0 ? 1.0f : 0.0f;
    EXPECT_EQ(textureMatrix[i], identity) << i;
    EXPECT_EQ(projection[i], identity) << i;
  }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);

  // The framebuffer is kept; a new size remakes its storage.
  EXPECT_NE(context->framebuffer(), 0u);
  // Going from 16 x 8 to 32 x 4 keeps the framebuffer name but needs new storage.
  ASSERT_EQ(context->prepareFramebuffer(32, 4), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
  glViewport(0, 0, 32, 4);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const QImage image = context->readPixels(32, 4);
  ASSERT_EQ(image.size(), QSize(32, 4));
  // The far corner is only filled if the new storage has the full new size.
  EXPECT_EQ(image.pixel(31, 3), qRgb(0, 0, 255));
}

// Read-backs recycle the memory of pictures that are gone, never of live ones.
TEST(GLES1ContextTest, ReadBackPicturesStayIndependent) {
  GLES1Context::Pooled context = GLES1Context::checkOut();
  ASSERT_TRUE(context->isValid());
  ASSERT_EQ(context->prepareFramebuffer(8, 8), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
  glViewport(0, 0, 8, 8);
  const auto readAfterClear = [&context](float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return context->readPixels(8, 8);
  };
  QImage red = readAfterClear(1, 0, 0);
  // The temporary is destroyed here, so a later read-back may reuse its memory.
  readAfterClear(0, 1, 0);  // dropped at once: its memory goes back
  const QImage blue = readAfterClear(0, 0, 1);
  // This writes into red after blue was read, so red must not share memory with any later picture.
  red.setPixel(0, 0, qRgb(9, 9, 9));  // the caller may draw on its picture
  const QImage green = readAfterClear(0, 1, 0);
  EXPECT_EQ(red.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(red.pixel(0, 0), qRgb(9, 9, 9));
  EXPECT_EQ(blue.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(green.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_NE(red.constBits(), blue.constBits());
  EXPECT_NE(blue.constBits(), green.constBits());
}

// Contexts held at once are distinct; an impossible framebuffer leaves the context
// usable for the next size.
TEST(GLES1ContextPoolTest, OverlappingHoldersGetTheirOwnContexts) {
  // While a is still held, the other thread's checkOut cannot get it back and must be given
  // another context.
  GLES1Context::Pooled a = GLES1Context::checkOut();
  GLES1Context* b = nullptr;
  std::thread([&b] {
    GLES1Context::Pooled held = GLES1Context::checkOut();
    b = held.get();
    EXPECT_TRUE(held->isValid());
  }).join();
  EXPECT_NE(a.get(), b);
  ASSERT_TRUE(a->isValid());
  // A failed prepare leaves no framebuffer, and the next size still succeeds.
  EXPECT_NE(a->prepareFramebuffer(0, 0), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
  EXPECT_EQ(a->framebuffer(), 0u);
  EXPECT_EQ(a->prepareFramebuffer(8, 8), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
}

}  // namespace
