/*
 * Drives a radio group, a picture and a label through Qt input and checks what they report back.
 * The tests call driver::Application() before they build a widget, since Qt widgets need an
 * application object. Clicks and moves go in as events; the results are read from signals counted
 * in lambdas, from properties and from the rendered picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>

#include "platform/ui/control_color.h"
#include "platform/ui/label.h"
#include "platform/ui/picture.h"
#include "platform/ui/testing_demo_window.h"

namespace plat::ui {
namespace {

using testing::DemoWindow;

TEST(RadioGroupTest, ItemIndexFollowsClicksAndMinusOneChecksNone) {
  driver::Application();
  DemoWindow window;
  RadioGroup& group = *window.form.RadioGroup1;
  EXPECT_EQ(group.Items(), (QStringList{QString::fromUtf8("ชาย"), QString::fromUtf8("หญิง")}));
  EXPECT_EQ(group.ItemIndex(), -1);
  int clicks = 0;
  QObject::connect(&group, &RadioGroup::clicked, [&] { ++clicks; });
  // The buttons come in child order, so at(1) belongs to the item with index 1.
  driver::Click(*group.findChildren<QRadioButton*>().at(1));
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  group.SetItemIndex(0);
  EXPECT_EQ(group.ItemIndex(), 0);
  group.SetItemIndex(-1);
  EXPECT_EQ(group.ItemIndex(), -1);
  group.SetItems({"A", "B", "C"});  // new items: none checked
  EXPECT_EQ(group.ItemIndex(), -1);
  // Three and not five: the two buttons of the old items must already have left the group's
  // children, or findChildren would still count them.
  EXPECT_EQ(group.findChildren<QRadioButton*>().size(), 3);
}

TEST(PictureTest, LoadsBmpAndJpegAndReportsAFileItCannotRead) {
  driver::Application();
  QTemporaryDir dir;
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString bmp = dir.filePath("logo.bmp");
  const QString jpeg = dir.filePath("9741234567890.jpg");
  ASSERT_TRUE(image.save(bmp, "BMP"));
  ASSERT_TRUE(image.save(jpeg, "JPEG"));
  Picture picture;
  picture.resize(80, 80);
  EXPECT_TRUE(picture.LoadFromFile(bmp.toStdString()));
  EXPECT_TRUE(picture.LoadFromFile(jpeg.toStdString()));
  EXPECT_EQ(picture.pixmap().size(), QSize(40, 20));
  picture.SetStretch(true);
  EXPECT_EQ(picture.grab().toImage().pixelColor(70, 70).red() > 200, true);
  // A failed load also drops the picture shown before: the JPEG loaded above must not stay in the
  // pixmap.
  EXPECT_FALSE(picture.LoadFromFile(dir.filePath("missing.jpg").toStdString()));
  EXPECT_TRUE(picture.pixmap().isNull());
}

TEST(LabelTest, ReportsClicksAndMouseMovesAndTakesAColour) {
  driver::Application();
  Label label;
  label.setText("www");
  label.resize(60, 20);
  int clicks = 0;
  int moves = 0;
  QObject::connect(&label, &Label::clicked, [&] { ++clicks; });
  QObject::connect(&label, &Label::mouseMoved, [&] { ++moves; });
  driver::Click(label);
  // QApplication discards a move without a pressed button when the widget has no mouse tracking,
  // so the count of 1 below also shows that the label has tracking on.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&label, &move);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(moves, 1);
  SetFontColor(label, Qt::yellow);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

}  // namespace
}  // namespace plat::ui
