// Symbols painted per second into a picture, beside zxing-cpp's writer
// making the same symbol of the same text at the same size in the same run.
// The counter "vs_zxing" is our speed relative to the peer (0.5: half as
// fast; 2: twice as fast). Ours includes validation, check digits, fitting,
// scaling and, with labels, the fitted label font and its text; the peer
// renders bars only, so the runs without labels are the like-for-like ones.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <memory>
#include <string>

#include "barcode/qt/barcode_painter.h"

namespace {

struct Symbol {
  barcode::TTypBarCode type;
  ZXing::BarcodeFormat format;
  std::string text;
  int width, height;
};

const Symbol kSymbols[] = {
    {barcode::bcEan13, ZXing::BarcodeFormat::EAN13, "9771210107001", 300, 100},
    {barcode::bcCode128, ZXing::BarcodeFormat::Code128, "AB1234CD-shelf", 400, 100},
    {barcode::bcPDF417, ZXing::BarcodeFormat::PDF417,
     "VADUZ, www.vaduz-barcode.example, email: info@vaduz-barcode.example", 600, 200},
};

void EnsureApplication() {
  static std::unique_ptr<QApplication> app;
  if (app) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "barcode_bench";
  static char* argv[] = {name, nullptr};
  app = std::make_unique<QApplication>(argc, argv);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Args: symbol index, labels (0 or 1).
void BM_PaintSymbol(benchmark::State& state) {
  EnsureApplication();
  const Symbol& symbol = kSymbols[state.range(0)];
  barcode::TEan ean;
  ean.SetTypBarCode(symbol.type);
  ean.SetBarCode(symbol.text);
  ean.SetShowLabels(state.range(1) != 0);
  QImage image(symbol.width, symbol.height, QImage::Format_RGB32);

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    barcode::PaintBarCode(painter, image.rect(), ean);
    benchmark::DoNotOptimize(image.constBits());
  }
  const double our_seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (ean.LastPaintError() != barcode::erOK) state.SkipWithError("symbol not drawn");

  const ZXing::MultiFormatWriter writer(symbol.format);
  const auto peer_start = std::chrono::steady_clock::now();
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
    const ZXing::BitMatrix bits = writer.encode(symbol.text, symbol.width, symbol.height);
    const ZXing::Matrix<uint8_t> pixels = ZXing::ToMatrix<uint8_t>(bits);
    benchmark::DoNotOptimize(pixels.data());
  }
  const double peer_seconds = Seconds(std::chrono::steady_clock::now() - peer_start);
  state.SetItemsProcessed(state.iterations());
  state.counters["vs_zxing"] = our_seconds > 0 ? peer_seconds / our_seconds : 0;
  state.counters["peer_per_s"] =
      peer_seconds > 0 ? static_cast<double>(state.iterations()) / peer_seconds : 0;
}
BENCHMARK(BM_PaintSymbol)
    ->ArgNames({"symbol", "labels"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 0});

}  // namespace
