#pragma once
// The text form of the machine the program runs on, asked of the system once; the seam and
// the window layer both follow it.

#include "platform/TextForm.h"

namespace deck {

TextForm SystemTextForm();

// Tests put the other form in place for a scope.
class ScopedTextForm {
 public:
  explicit ScopedTextForm(TextForm form);
  ~ScopedTextForm();
  ScopedTextForm(const ScopedTextForm&) = delete;
  ScopedTextForm& operator=(const ScopedTextForm&) = delete;

 private:
  TextForm previous_;
};

}  // namespace deck
