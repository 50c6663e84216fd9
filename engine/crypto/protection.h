#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/exception.h"
#include "platform/rtl/stream.h"

namespace rz {

// What a protection object is asked to do with the bytes it is given.
enum class TPAction : uint8_t { kEncode = 0, kDecode = 1, kScramble = 2, kCalc = 3, kWipe = 4 };

// A set of actions, bit n standing for action n.
using TPActions = uint8_t;
constexpr TPActions ActionBit(TPAction action) { return TPActions(1u << static_cast<int>(action)); }
constexpr TPActions kAllActions = 0x1F;

// Misuse of a protection chain.
class EProtection : public plat::Exception {
 public:
  using Exception::Exception;
};

// The base of every cipher and hash: an object that transforms or digests
// bytes, optionally together with a second, chained protection. Objects are
// shared (a chained protection may serve several chains).
class TProtection {
 public:
  TProtection() = default;
  virtual ~TProtection() = default;
  TProtection(const TProtection&) = delete;
  TProtection& operator=(const TProtection&) = delete;

  const std::shared_ptr<TProtection>& Protection() const { return protection_; }
  // Raises EProtection and keeps the current chain when the new one would
  // lead back to this object.
  void SetProtection(std::shared_ptr<TProtection> protection);

  TPActions Actions() const { return actions_; }
  void SetActions(TPActions actions) { actions_ = actions & kAllActions; }
  bool Performs(TPAction action) const { return (actions_ & ActionBit(action)) != 0; }

  // The protocol every driver follows: BeginAction, ProcessBuffer for each
  // piece, EndAction. The base only passes the calls down the chain.
  virtual void BeginAction(TPAction action);
  virtual void EndAction(TPAction action);
  virtual void ProcessBuffer(uint8_t* buffer, int32_t size, TPAction action);

  // Drivers. Each brackets its work in BeginAction and EndAction, also when
  // the work fails.
  // Returns size.
  int32_t ProcessWholeBuffer(uint8_t* buffer, int32_t size, TPAction action);
  // Null source does nothing; null destination means the source itself; a
  // negative size means the whole source from position 0. Source and
  // destination may be one stream.
  void ProcessStream(plat::TStream* source, plat::TStream* destination, TPAction action,
                     int64_t size);
  // With a blank or identical destination name the source is processed in
  // place (except for calc, which only reads).
  void ProcessFile(const std::string& source_name, const std::string& destination_name,
                   TPAction action);
  // Decode takes text in the given format and returns the plain bytes; every
  // other action takes bytes and returns them in the format. Format id -1 is
  // the default format.
  std::string ProcessText(const std::string& text, TPAction action, int32_t format_id);

 private:
  std::shared_ptr<TProtection> protection_;
  TPActions actions_ = kAllActions;
};

}  // namespace rz
