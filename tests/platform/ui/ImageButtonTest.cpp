// A button pressed with the mouse darkens its own shape: a rounded button stays
// rounded, its corners showing the screen behind, not a grey square.
#include <QPainter>

#include "RealInput.h"
#include "ScreenTestSupport.h"
#include "platform/ui/ImageButton.h"

namespace {

class ImageButtonTest : public ScreenTest {};

TEST_F(ImageButtonTest, APressedRoundedButtonDarkensItsShapeNotItsCorners) {
  // A rounded picture with clear corners, as the infos screen's link buttons have.
  QImage rounded(260, 40, QImage::Format_ARGB32_Premultiplied);
  rounded.fill(Qt::transparent);
  {
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 96, 170));
    p.drawRoundedRect(QRectF(0, 0, 260, 40), 14, 14);
  }
  for (bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "rounded picture" : "rounded colour");
    auto a = screen("A");
    showStack(a);
    a->view()->setBackgroundColor(Qt::white);
    auto* button = new ImageButton(a->view());
    if (picture) {
      button->setBackgroundImage(Image(rounded));
    } else {
      button->setBackgroundColor(QColor(40, 96, 170));
      button->setCornerRadius(14.0f);
    }
    button->setTitle("Website");
    button->setTitleColor(Qt::white);
    button->setFrame(RectF(30, 200, 260, 40));
    button->show();
    const float scale = DeviceProfile::current().scale;
    const QPoint corner(int((30 + 1) * scale), int((200 + 1) * scale));  // outside the rounded shape
    const QPoint face(int((30 + 20) * scale), int((200 + 20) * scale));
    const QImage before = window_->renderImage();

    RealInput::press(window_.get(), RealInput::centreInWindow(button));
    ASSERT_TRUE(button->isHighlighted());
    const QImage pressed = window_->renderImage();
    RealInput::release(window_.get(), RealInput::centreInWindow(button));

    EXPECT_EQ(QColor(before.pixel(corner)), QColor(Qt::white));
    EXPECT_EQ(QColor(pressed.pixel(corner)), QColor(before.pixel(corner))) << "the corner went grey";
    EXPECT_LT(qGray(pressed.pixel(face)), qGray(before.pixel(face)) - 10) << "the pressed face is not darker";
  }
}

}  // namespace
