#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/component.h"

// What a component needs of the controls it binds to: an edit used as a
// terminal and check controls that mirror modem lines. The desktop side
// implements them over its widgets; texts are code page 874 bytes.
//
// Threads: the component calls ReplaceSelection, PutChar and SetChecked on
// its message thread, so an implementation passes them to its widget's
// thread with queued calls; it calls the key hook on the widget's thread.
namespace ser {

class TSerTerminal : public plat::TComponent {
 public:
  using TComponent::TComponent;

  // Returns true when the typed character goes on to the edit.
  using KeyHook = std::function<bool(char ch)>;
  // Installs the hook that sees every typed character first; nullptr gives
  // the edit its own handling back.
  virtual void SetKeyHook(KeyHook hook) = 0;
  // Replaces the edit's selection with received text.
  virtual void ReplaceSelection(const std::string& text) = 0;
  // Handles `ch` as the edit handles a typed character, bypassing the hook.
  virtual void PutChar(char ch) = 0;
};

class TSerSignalMonitor : public plat::TComponent {
 public:
  using TComponent::TComponent;

  virtual void SetChecked(bool checked) = 0;
};

// One step of showing received bytes in a terminal.
struct TerminalPiece {
  enum class Kind : uint8_t { kText, kChar };
  Kind kind;
  std::string text;  // one character for kChar

  bool operator==(const TerminalPiece&) const = default;
};

// Cuts received bytes into terminal steps. A single byte is a character
// (an LF alone shows nothing). Longer chunks: each CR or NUL ends a segment,
// whose text comes first and then the CR or NUL as a character; an LF ends
// a segment without being shown; the text after the last end comes last.
// Empty texts give no step.
std::vector<TerminalPiece> SegmentReceived(const uint8_t* data, size_t count);

}  // namespace ser
