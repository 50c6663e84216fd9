#pragma once

#include <QWidget>
#include <functional>

#include "platform/report/page_model.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace plat::report {

// The preview of a report run: one page at a time, with page navigation,
// zoom, a print button and a close button. The window deletes itself when
// closed, after calling `closed`.
class TQRPreview : public QWidget {
  Q_OBJECT

 public:
  // `print` runs the report again to a printer; `closed` runs once when the
  // window closes.
  TQRPreview(PageModel model, std::function<void(QWidget* window)> print,
             std::function<void()> closed);

  int PageIndex() const { return page_index_; }
  int PageCount() const { return static_cast<int>(model_.pages.size()); }
  double Zoom() const { return zoom_; }
  void ShowPage(int index);
  void SetZoom(double zoom);
  // Forgets the report: printing and the close callback do nothing more.
  void Detach();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* AddButton(const QString& name, const QString& text, const QString& tip);
  void Render();

  PageModel model_;
  std::function<void(QWidget*)> print_;
  std::function<void()> closed_;
  int page_index_ = 0;
  double zoom_ = 1.0;
  QLabel* page_label_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QLabel* page_view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* toolbar_ = nullptr;
};

}  // namespace plat::report
