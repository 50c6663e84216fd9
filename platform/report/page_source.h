#pragma once

#include <QDeadlineTimer>
#include <vector>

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

// Some pages of a source that has counted them, in the order given by their
// indexes; the source outlives this.
class ChosenPages : public PageSource {
 public:
  ChosenPages(PageSource& all, std::vector<int> indexes) : all_(all), indexes_(std::move(indexes)) {
    SetPaper(all.Width(), all.Height());
  }
  int PageCount() const override { return static_cast<int>(indexes_.size()); }
  const Page& PageAt(int index) override { return all_.PageAt(indexes_.at(index)); }

 private:
  PageSource& all_;
  std::vector<int> indexes_;
};

}  // namespace plat::report
