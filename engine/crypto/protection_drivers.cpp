/*
 * Runs buffers, streams, files and text through the BeginAction, ProcessBuffer, EndAction protocol
 * of a protection. Files and text are wrapped in streams and go through ProcessStream, which reads
 * a piece, has it transformed in a local buffer and writes it to the destination or back over the
 * source. Calc skips the write, so its outcome stays in the object. Errors reach the caller after
 * EndAction has run.
 */
#include <algorithm>
#include <vector>

#include "engine/base/rz_stream.h"
#include "engine/crypto/protection.h"
#include "engine/crypto/text_formats.h"
#include "platform/os/file.h"
#include "platform/rtl/format.h"
#include "platform/rtl/trim.h"

namespace rz {
namespace {

// Piece borders affect the output of ciphers whose block does not divide this size: 4096 = 170 *
// 24 + 16 leaves a 16-byte tail in each full piece for a 24-byte block. Data encrypted through a
// stream with another size would not decrypt.
constexpr int32_t kStreamPiece = 4096;

// EndAction also when the work fails.
template <class Work>
void Bracketed(TProtection& protection, TPAction action, Work work) {
  // Stands outside the try, so EndAction is not called when BeginAction itself throws.
  protection.BeginAction(action);
  try {
    work();
  } catch (...) {
    protection.EndAction(action);
    throw;
  }
  protection.EndAction(action);
}

}  // namespace

int32_t TProtection::ProcessWholeBuffer(uint8_t* buffer, int32_t size, TPAction action) {
  Bracketed(*this, action, [&] { ProcessBuffer(buffer, size, action); });
  return size;
}

void TProtection::ProcessStream(plat::TStream* source, plat::TStream* destination, TPAction action,
                                int64_t size) {
  if (source == nullptr) return;
  if (destination == nullptr) destination = source;
  if (size < 0) {
    source->SetPosition(0);
    size = source->GetSize();
  }
  // Separate positions, so that one stream can be read and rewritten in place.
  int64_t read_position = source->Position();
  // Taken after the rewind above, so in-place work on a whole stream also writes from 0; a
  // separate destination is written from wherever it stands.
  int64_t write_position = destination->Position();
  std::vector<uint8_t> piece(kStreamPiece);
  Bracketed(*this, action, [&] {
    while (size > 0) {
      source->SetPosition(read_position);
      const int32_t count =
          source->Read(piece.data(), static_cast<int32_t>(std::min<int64_t>(size, kStreamPiece)));
      // A source that ends before size bytes were read ends the loop without an error.
      if (count <= 0) break;
      read_position += count;
      size -= count;
      ProcessBuffer(piece.data(), count, action);
      if (action == TPAction::kCalc) continue;
      destination->SetPosition(write_position);
      const int32_t written = destination->Write(piece.data(), count);
      if (written != count) {
        // Dropping the rest of a piece would lose data without a word.
        throw EProtection(plat::Format(kStreamWriteFailedText, write_position,
                                       destination->GetSize(), count, written));
      }
      write_position += count;
    }
  });
}

void TProtection::ProcessFile(const std::string& source_name, const std::string& destination_name,
                              TPAction action) {
  // Names are compared exactly (file names are case-sensitive here); a second
  // spelling of the source must not be created afresh, which would empty it
  // before it is read.
  if (source_name != destination_name && !plat::SameFile(source_name, destination_name) &&
      (!plat::Trim(destination_name).empty() || action == TPAction::kCalc)) {
    TRZFileStream source(source_name, false, kOpenRead | kShareDenyNone);
    if (action == TPAction::kCalc) {
      // The destination name is not used for calc, so no file of that name is created or emptied.
      ProcessStream(&source, nullptr, action, -1);
      return;
    }
    TRZFileStream destination(destination_name, false, kCreate);
    ProcessStream(&source, &destination, action, -1);
    // The position is now just behind the last byte written, so nothing longer than the result
    // remains.
    destination.SetSize(destination.Position());
  } else {
    TRZFileStream file(source_name, false, kOpenReadWrite);
    ProcessStream(&file, nullptr, action, -1);
  }
}

std::string TProtection::ProcessText(const std::string& text, TPAction action, int32_t format_id) {
  // Answered before the format id is looked at and before BeginAction, so the object's state is
  // untouched.
  if (text.empty()) return std::string();
  const bool decode = action == TPAction::kDecode;
  const std::string input =
      decode ? FormatTextToBinary(text.data(), static_cast<int32_t>(text.size()), format_id) : text;
  TRZMemoryStream stream;
  stream.Write(input.data(), static_cast<int32_t>(input.size()));
  // The size of -1 also rewinds the stream, which the Write above left at its end.
  ProcessStream(&stream, nullptr, action, -1);
  if (decode) return std::string(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
  return BinaryToFormatText(stream.Memory(), stream.Size(), format_id);
}

}  // namespace rz
