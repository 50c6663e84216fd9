/*
 * Appends an element to its band, which owns it from then on; the returned reference outlives
 * growth of the list, as the elements live on the heap.
 */
#include "platform/report/band.h"

namespace plat::report {

TQRPrintable& TQRBand::Add(std::unique_ptr<TQRPrintable> element) {
  elements_.push_back(std::move(element));
  return *elements_.back();
}

}  // namespace plat::report
