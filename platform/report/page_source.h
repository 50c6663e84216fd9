#pragma once

#include <QDeadlineTimer>

#include "platform/report/page_model.h"

namespace plat::report {

// The pages the preview shows and the printer and PDF draw, one at a time.
// A source may still be counting its pages: PageCount is then the pages
// known so far, and CountUntil counts on.
class PageSource {
 public:
  virtual ~PageSource() = default;
  int Width() const { return width_; }  // tenths of a millimetre
  int Height() const { return height_; }
  virtual int PageCount() const = 0;
  virtual bool Counted() const { return true; }
  // Counts further pages until `deadline` or the last page; true when every
  // page is counted.
  virtual bool CountUntil(QDeadlineTimer /*deadline*/) { return true; }
  // Counts no further: the pages known so far are the source's pages.
  virtual void StopCounting() {}
  // Page `index` (below PageCount), valid until the next call.
  virtual const Page& PageAt(int index) = 0;

 protected:
  void SetPaper(int width, int height) {
    width_ = width;
    height_ = height;
  }

 private:
  int width_ = 0;
  int height_ = 0;
};

// The pages of a page model made before.
class ModelPages : public PageSource {
 public:
  explicit ModelPages(PageModel model) : model_(std::move(model)) {
    SetPaper(model_.width, model_.height);
  }
  int PageCount() const override { return static_cast<int>(model_.pages.size()); }
  const Page& PageAt(int index) override { return model_.pages.at(index); }

 private:
  PageModel model_;
};

}  // namespace plat::report
